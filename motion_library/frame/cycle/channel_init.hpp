// Sets up the cyclic data of a drive channel whenever its network has come up, and then runs them.
//
//     AwaitNetwork → Restore (what blocks had to leave changed) → CheckDataPoints
//                  → PlaceSelector (once after each start of the drive) → Running
#pragma once

#include "frame/records/mc_axis_data.hpp"

namespace kvx10::mc {

/// One step, in every NC cycle. `axis` is the channel's, which the caller has at hand.
[[nodiscard]] Effort run_channel(McAxisData& channel, McObj& axis);

}  // namespace kvx10::mc
