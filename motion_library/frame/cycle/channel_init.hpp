// Sets up the cyclic data of a drive channel whenever its network has come up, and then runs them.
//
//     AwaitNetwork → Restore (what blocks had to leave changed) → CheckDataPoints
//                  → PlaceSelector (once after each start of the drive) → Running
#pragma once

#include "frame/records/mc_axis_data.hpp"

namespace kvx10::mc {

/// Clearing a channel and logging take too long to do them for many channels in one cycle.
enum class Effort : bool { Light, Heavy };

/// One step, in every NC cycle.
[[nodiscard]] Effort run_channel(McAxisData& channel);

/// The step of a channel whose cyclic data run, which is light: the send channels that the drive
/// has switched off are freed, the exchange runs when it belongs to the NC task class, and the
/// external encoders follow their drive. It lies beside the exchange, which it inlines.
Effort run_running_channel(McAxisData& channel);

}  // namespace kvx10::mc
