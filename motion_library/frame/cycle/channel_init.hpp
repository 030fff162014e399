// Sets up the cyclic data of a drive channel whenever its network has come up, and then runs them.
//
//     AwaitNetwork → Restore (what blocks had to leave changed) → CheckDataPoints
//                  → PlaceSelector (once after each start of the drive) → Running
#pragma once

#include "frame/records/mc_axis_data.hpp"

namespace kvx10::mc {

/// One step, in every NC cycle.
[[nodiscard]] Effort run_channel(McAxisData& channel);

}  // namespace kvx10::mc
