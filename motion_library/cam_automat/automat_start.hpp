// The entries that start or restart an automat of the configuration blocks, shared by
// `MC_QX_AutCommand` and `MC_QX_AutControl`.
#pragma once

#include "frame/automat/writer.hpp"
#include "frame/dfb/shift_reset.hpp"
#include "frame/movement/torque_drive.hpp"

namespace kvx10::mc {

/// A start first ends a running phase or offset shift (false while that is busy: try again) and
/// leaves torque mode with `deceleration` [drive units/s²]; a restart goes on from where the
/// automat is.
[[nodiscard]] inline bool add_automat_start(McObj& axis, ListWriter& list, AutCommand command,
                                            float deceleration) {
  if (command == AutCommand::Start) {
    if (!ResetPhaseAndOffsetShift(axis, list)) return false;
    if (axis.state == McAxisState::TorqueControl) leave_torque_mode(list, axis, deceleration);
  }
  list.add(AxisPar::AutomatCommand, command);
  return true;
}

}  // namespace kvx10::mc
