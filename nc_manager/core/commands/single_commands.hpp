/// The commands that write or read one or two parameters.
#pragma once

#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;

[[nodiscard]] Progress cmd_switch_simulation(NcObj& object);
[[nodiscard]] Progress cmd_switch_controller(NcObj& object, Action action);
[[nodiscard]] Progress cmd_force_inputs(NcObj& object);
[[nodiscard]] Progress cmd_write_override(NcObj& object);
[[nodiscard]] Progress cmd_init_trigger_stop(NcObj& object);
[[nodiscard]] Progress cmd_command_error(NcObj& object);

/// Fetches the drive's oldest error into the object.
[[nodiscard]] Progress cmd_read(NcObj& object);
[[nodiscard]] Progress cmd_read_homing_status(NcObj& object);

/// Enters the error that an action has left in the command's parameter.
[[nodiscard]] Progress cmd_action_error(NcObj& object);

/// Starts a parameter sequence that the drive holds.
[[nodiscard]] Progress cmd_par_sequ_init(NcObj& object);

/// Has the drive watch the network from now on.
[[nodiscard]] Progress hprio_cmd_set_t_nw_ctrl(NcObj& object);

/// Tells a function block how its command has ended.
void report_to_library(NcObj& object, bool success);

}  // namespace kvx10::nc
