// The controller's commands and its error bits.

#include "control/controller.hpp"

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

enum class ControllerCommand : std::uint16_t { On = 258, Off = 259, TakeActualPosition = 279 };
enum class SimulationCommand : std::uint16_t {
  ForceStandard = 1,
  ForceComplete = 2,
  On = 258,
  Off = 259,
};

constexpr float ready_timeout_seconds = 3;

void ctrl_error_info(GdvAxis& axis, Flags<ControllerError> errors) {
  if (errors.has(ControllerError::PositionEncoder)) {
    axis.errors.enter(ErrorCode::PositionEncoderError);
  }
  if (errors.has(ControllerError::Quickstop)) axis.errors.enter(ErrorCode::QuickstopActive);
}

/// Whether something keeps the controller off. What it is goes into the error FIFO.
bool ctrl_chk_error(GdvAxis& axis) {
  const Controller& controller = axis.controller;
  if (axis.simulated && !controller.simulation) {
    axis.errors.enter(ErrorCode::SimulationOnly);
    return true;
  }
  GdvEncoder& encoder = axis.position_encoder();
  if (!controller.simulation) rearm_error_report(axis, encoder);
  if (encoder.in_error != 0) {
    axis.errors.enter(ErrorCode::PositionEncoderError);
    return true;
  }
  ctrl_error_info(axis, controller.errors);
  return !controller.errors.none();
}

DriveError check_controller_cmd_on(GdvAxis& axis) {
  if (axis.kernel.boot_state != to_underlying(BootState::OperatingSystem)) {
    return {ErrorCode::SwitchOnBeforeBoot, ParId::ChangeBootState};
  }
  if (axis.status.is_active(Input::PositiveEndSwitch) &&
      axis.status.is_active(Input::NegativeEndSwitch) &&
      axis.generator.ignore_limit_switches == 0) {
    return ErrorCode::SwitchOnWithBothLimitSwitches;
  }
  if (ctrl_chk_error(axis)) return ErrorCode::SwitchOnInErrorState;
  if (homing_active(axis)) return ErrorCode::NotWritableWhileHoming;
  return {};
}

void lreg_controller_on(GdvAxis& axis) {
  restart_at_set_position(axis);
  axis.generator.spf.output_acceleration = 0;
  axis.loop.integral_part = 0;
  axis.loop.correction = {};
  axis.loop.predicted_position = axis.loop.actual_position;
  // The ramp that ended the last run must not be taken up again at the end of this one.
  axis.stop.ramps_output = false;
  axis.stop.output = {};

  Controller& controller = axis.controller;
  if (!controller.simulation) axis.io.enable(true);
  controller.ready_timeout_cycles =
      saturate<std::uint32_t>(axis.cycle.inverse * ready_timeout_seconds);
  controller.awaiting_drive = true;
  controller.state = ControllerState::SwitchingOn;
}

DriveError switch_on(GdvAxis& axis) {
  if (auto error = check_controller_cmd_on(axis)) return error;
  if (axis.controller.is_off()) lreg_controller_on(axis);
  return {};
}

DriveError switch_off(GdvAxis& axis) {
  if (check_wr_move_active(axis) || axis.controller.state == ControllerState::Stopping) {
    return ErrorCode::SwitchOffWhileMoving;
  }
  lreg_controller_off(axis);
  return {};
}

DriveError take_actual_position(GdvAxis& axis) {
  if (auto error = check_wr_move_active(axis)) return error;
  const ControllerState state = axis.controller.state;
  if (state == ControllerState::Stopping) return ErrorCode::NotWritableWhileStopping;
  if (state != ControllerState::On) return ErrorCode::MoveWithControllerOff;
  s_act_to_s_set_gdv(axis);
  return {};
}

DriveError lreg_wr_cmd_controller(GdvAxis& axis, ControllerCommand command) {
  switch (command) {
    case ControllerCommand::On: return switch_on(axis);
    case ControllerCommand::Off: return switch_off(axis);
    case ControllerCommand::TakeActualPosition: return take_actual_position(axis);
  }
  return ErrorCode::ParameterOutOfRange;
}

void ctrl_init_sim_on(GdvAxis& axis) {
  axis.controller.simulation = true;
  save_stepper_state(axis.output);
  enc_simu_on(axis);
  ctrl_error_clr(axis, ControllerError::PositionEncoder);
}

void ctrl_init_sim_off(GdvAxis& axis) {
  axis.controller.simulation = false;
  restore_stepper_state(axis.output);
  enc_simu_off(axis);
}

/// A forced simulation stays, but the status follows the command all the same.
void switch_simulation(GdvAxis& axis, bool on) {
  if (!axis.controller.simulation_forced && axis.controller.simulation != on) {
    on ? ctrl_init_sim_on(axis) : ctrl_init_sim_off(axis);
  }
  axis.status.general.set(GeneralBit::Simulation, on);
  axis.status.word.set(StatusBit::Simulation, on);
}

DriveError lreg_wr_cmd_simulation(GdvAxis& axis, SimulationCommand command) {
  switch (command) {
    case SimulationCommand::ForceStandard:
    case SimulationCommand::ForceComplete:
      axis.controller.simulation_forced = true;
      ctrl_init_sim_on(axis);
      return {};
    case SimulationCommand::On:
    case SimulationCommand::Off:
      switch_simulation(axis, command == SimulationCommand::On);
      return {};
  }
  return ErrorCode::ParameterOutOfRange;
}

void report_error_state(GdvAxis& axis) { ctrl_chk_error(axis); }

using Row = ParRow<Controller>;
constexpr Row rows[] = {
    Row::command<lreg_wr_cmd_controller>(ParId::ControllerCommand),
    Row::command<cut_power>(ParId::PowerOff),
    Row::command<report_error_state>(ParId::ReportErrorState),
    Row::command<lreg_wr_cmd_simulation>(ParId::SimulationCommand).controller_off_only(),
    Row::reading<&Controller::on_status>(ParId::ControllerStatus),
    Row::reading<&Controller::ready_status>(ParId::DriveReady),
};

}  // namespace

void ctrl_error_set(GdvAxis& axis, ControllerError error) {
  Controller& controller = axis.controller;
  if (controller.reports_on()) {
    if (!controller.errors.has(error)) ctrl_error_info(axis, error);
    if (error == ControllerError::PositionEncoder) {
      init_emergency_ramp(axis, axis.stop.error_ramp);
    } else if (error != ControllerError::Quickstop) {
      init_emergency_stop(axis, axis.stop.error_ramp, AfterStop::SwitchOff);
    }
  }
  controller.ready_status = {};
  controller.errors.set(error);
}

void ctrl_error_clr(GdvAxis& axis, ControllerError error) {
  Controller& controller = axis.controller;
  controller.errors.clear(error);
  controller.ready_status.set(StatusBit::DriveReady, controller.errors.none());
}

void ctrl_state_off(GdvAxis& axis) {
  if (!axis.controller.simulation) axis.io.enable(false);
  axis.controller.on_status = {};
  axis.brake.brake_on();
}

void lreg_controller_off(GdvAxis& axis) {
  axis.generator.event_start_status = 0;
  axis.brake.brake_on();
  if (!axis.controller.is_off()) axis.controller.state = ControllerState::SwitchingOff;
}

void cut_power(GdvAxis& axis) {
  ctrl_state_off(axis);
  freeze_generator(axis);
  if (axis.simulated) axis.stop.ramp_finished = false;
  axis.controller.state = axis.simulated ? ControllerState::SwitchingOff : ControllerState::Off;
}

void add_controller_parameters(ParameterTable& table) { table.add<&GdvAxis::controller>(rows); }

}  // namespace kvx10::gdv
