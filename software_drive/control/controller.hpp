// The controller: switched on and off by command, and stopped by errors.
//
//   Off --on--> SwitchingOn --drive ready, brake open--> On --stop--> Stopping --> On
//    ^                                                   |               |
//    +------ brake engaged ------ SwitchingOff <--off----+---------------+
#pragma once

#include <cstdint>

#include <kvx10/drive_status.hpp>
#include <kvx10/flags.hpp>

namespace kvx10::gdv {

struct GdvAxis;
class ParameterTable;

enum class ControllerState : std::uint8_t {
  Off = 0,
  SwitchingOff = 1,  ///< Waits for the brake to engage.
  Stopping = 2,      ///< A set-value stop or an output ramp runs.
  SwitchingOn = 3,
  On = 5,
};

/// While any of these is set the drive is not ready.
enum class ControllerError : std::uint32_t {
  NetworkLifeSign = 0x100,
  PositionEncoder = 0x10000,
  Quickstop = 0x20000,
};

/// Its bytes lead, so that it takes 20 bytes and fits the rest of the axis's first line.
struct Controller {
  ControllerState state = ControllerState::Off;
  /// From the switch-on command until the power stage reports ready.
  bool awaiting_drive = false;
  bool simulation = false;
  bool simulation_forced = false;
  std::uint32_t ready_timeout_cycles = 0;

  /// `ControllerOn` from the end of the switch-on until the outputs go off, so also during a stop.
  Flags<StatusBit> on_status;
  Flags<StatusBit> ready_status = StatusBit::DriveReady;
  Flags<ControllerError> errors;

  bool is_off() const { return state == ControllerState::Off; }
  bool reports_on() const { return !on_status.none(); }
};

/// Makes the drive not ready. A controller that is on reports the error and stops the axis, except
/// for the quickstop, which starts a stop of its own.
void ctrl_error_set(GdvAxis& axis, ControllerError error);
void ctrl_error_clr(GdvAxis& axis, ControllerError error);

/// Switches the outputs off at once and engages the brake. The caller sets the state.
void ctrl_state_off(GdvAxis& axis);

/// Engages the brake and switches off when it holds.
void lreg_controller_off(GdvAxis& axis);

/// Switches off without a ramp. Only a simulated axis, which has no inertia, still runs down.
void cut_power(GdvAxis& axis);

// Steps of the drive cycle.
void ReadInput(GdvAxis& axis);
void read_dig_input(GdvAxis& axis);
void gdv_lreg_std_cycle(GdvAxis& axis);
void gdv_lreg_simulation_cycle(GdvAxis& axis);
void ctrl_task_middle(GdvAxis& axis);

void add_controller_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
