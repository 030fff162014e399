// What the controller does in every cycle.

#include "axis.hpp"
#include "control/controller.hpp"

namespace kvx10::gdv {
namespace {

void read_switch(GdvAxis& axis, Input input, std::uint8_t signal) {
  if (axis.inputs.forced.has(input)) return;
  const bool active = (signal != 0) == axis.inputs.active_high.has(input);
  // The status bit and the input's word change together, so the word already shows an input
  // whose bit does.
  if (active == axis.status.is_active(input)) return;
  set_input(axis.status, axis.input_status, input, active);
}

void read_encoder(GdvEncoder& encoder) {
  encoder.reference_pulse = encoder.latch_counter != encoder.last_latch_counter ? 1 : 0;
  encoder.last_latch_counter = encoder.latch_counter;
  if (encoder.in_error == 0) read_act_position(encoder);
}

/// Reports the error of each encoder whose report is armed, once. An encoder that is not armed
/// has reported, so the cycle of an axis without encoder 2 reads no line of it.
void report_encoder_errors(GdvAxis& axis) {
  for (std::size_t index = 0; index < axis.encoders.size(); ++index) {
    const auto bit = static_cast<std::uint8_t>(1U << index);
    if ((axis.armed_encoder_reports & bit) == 0) continue;
    GdvEncoder& encoder = axis.encoders[index];
    if (encoder.error_reported == 0 && encoder.in_error == 0) continue;
    axis.armed_encoder_reports &= static_cast<std::uint8_t>(~bit);
    if (encoder.error_reported != 0) continue;
    encoder.error_reported = 1;
    report_encoder_error(axis, encoder);
  }
}

void run_unpowered(GdvAxis& axis) {
  copy_act_to_set(axis);
  axis.loop.output = 0;
  axis.loop.set_change = 0;
  write_output(axis);
}

void enter_on(Controller& controller) {
  controller.state = ControllerState::On;
  controller.on_status = StatusBit::ControllerOn;
}

void enter_off(GdvAxis& axis) {
  ctrl_state_off(axis);
  axis.controller.state = ControllerState::Off;
}

void await_drive(GdvAxis& axis) {
  run_unpowered(axis);
  Controller& controller = axis.controller;
  const bool drive_ok = axis.io.drive.head->drive_ok != 0;
  const bool drive_ready = axis.io.digital.pv && axis.io.digital.pv->drive_ready != 0;
  if (controller.simulation || (drive_ok && drive_ready)) {
    axis.brake.brake_off();
    controller.awaiting_drive = false;
  } else if (controller.ready_timeout_cycles > 1) {
    --controller.ready_timeout_cycles;
  } else {
    if (!drive_ok) axis.errors.enter(ErrorCode::DriveOkNotSet);
    if (!drive_ready) axis.errors.enter(ErrorCode::DiDoDriveNotReady);
    enter_off(axis);
  }
}

void await_brake_release(GdvAxis& axis) {
  lreg_cycle_loop_active(axis);
  // A lag error may just have started a ramp, which must not be forgotten.
  const bool undisturbed = axis.controller.state == ControllerState::SwitchingOn;
  if (undisturbed && !axis.brake.wait_brake_off()) enter_on(axis.controller);
}

void await_brake_engaged(GdvAxis& axis) {
  if (!axis.brake.wait_brake_on() || axis.controller.awaiting_drive) {
    enter_off(axis);
  } else if (axis.stop.ramps_output) {
    run_unpowered(axis);
  } else {
    lreg_cycle_loop_active(axis);
  }
}

void run_output_ramp(GdvAxis& axis) {
  axis.io.drive.is_servo() ? EmergencyRampServo(axis) : EmergencyRampSm(axis);
  write_output(axis);
  copy_act_to_set(axis);
  axis.generator.spf.position = axis.generator.spf.output_position;
}

void run_set_value_stop(GdvAxis& axis) {
  emergency_stop(axis);
  lreg_cycle_loop_active(axis);
}

}  // namespace

void read_dig_input(GdvAxis& axis) {
  static constexpr GdvDigitalIoPv absent;
  const GdvDigitalIoPv& signals = axis.io.digital.pv ? *axis.io.digital.pv : absent;
  read_switch(axis, Input::ReferenceSwitch, signals.reference_switch);
  read_switch(axis, Input::PositiveEndSwitch, signals.positive_end_switch);
  read_switch(axis, Input::NegativeEndSwitch, signals.negative_end_switch);

  const DriveInterface& drive = axis.io.drive;
  axis.status.word.set(StatusBit::Enable, drive.bound() && drive.signals->enable_input != 0);
}

void ReadInput(GdvAxis& axis) {
  read_dig_input(axis);
  read_encoder(axis.encoders[0]);

  PositionLoop& loop = axis.loop;
  loop.actual_speed = difference(*loop.feedback, loop.actual_position) / axis.cycle.seconds;
  loop.actual_position = *loop.feedback;

  if (axis.io.encoders[1].bound()) read_encoder(axis.encoders[1]);
}

void gdv_lreg_std_cycle(GdvAxis& axis) {
  switch (axis.controller.state) {
    case ControllerState::Off: return run_unpowered(axis);
    case ControllerState::SwitchingOn:
      return axis.controller.awaiting_drive ? await_drive(axis) : await_brake_release(axis);
    case ControllerState::On: return lreg_cycle_loop_active(axis);
    case ControllerState::Stopping:
      return axis.stop.ramps_output ? run_output_ramp(axis) : run_set_value_stop(axis);
    case ControllerState::SwitchingOff: return await_brake_engaged(axis);
  }
}

void gdv_lreg_simulation_cycle(GdvAxis& axis) {
  switch (axis.controller.state) {
    case ControllerState::Off: return;
    case ControllerState::SwitchingOn: enter_on(axis.controller); break;
    case ControllerState::On: break;
    case ControllerState::Stopping:
      axis.stop.ramps_output ? EmergencyRampSimulate(axis) : emergency_stop(axis);
      break;
    case ControllerState::SwitchingOff:
      axis.stop.ramp_finished ? enter_off(axis) : EmergencyRampSimulate(axis);
      break;
  }
  const SpfRecord& generator = axis.generator.spf;
  PositionLoop& loop = axis.loop;
  loop.set_speed = loop.actual_speed = generator.output_speed / axis.cycle.seconds;
  loop.set_position = loop.actual_position = generator.output_position;
  axis.position_encoder().position = generator.output_position;
}

void ctrl_task_middle(GdvAxis& axis) {
  report_encoder_errors(axis);
  if (axis.controller.simulation) return;

  const bool in_error = axis.position_encoder().in_error != 0;
  if (in_error == axis.controller.errors.has(ControllerError::PositionEncoder)) return;
  (in_error ? ctrl_error_set : ctrl_error_clr)(axis, ControllerError::PositionEncoder);
}

}  // namespace kvx10::gdv
