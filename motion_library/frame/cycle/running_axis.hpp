// Keeps the library's picture of an initialised axis current: its position, speed and state.
#pragma once

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// One cycle in `InitState::Running`; returns the state for the next.
[[nodiscard]] InitState follow_unreferenced_axis(McObj& axis);

/// One cycle in `InitState::Tracking`, which also keeps the endless position. An axis that is no
/// longer homed goes back to `InitState::Running`. The state is set here rather than returned, so
/// that the cycle of an axis that stays keeps nothing across the calls of its rare branches.
void follow_referenced_axis(McObj& axis);

/// Derives the state from the NC manager's status. Blocks keep it themselves, so this is done only
/// while a commissioning tool moves the axis past them.
void setAxisState(McObj& axis);

/// Ends the state of a movement whose block has failed to renew it and no longer watches it.
void setAxisStateAfterUpdateError(McObj& axis);

}  // namespace kvx10::mc
