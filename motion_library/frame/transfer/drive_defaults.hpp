// The list entries that undo what speed control and the load limiters change on a drive. The blocks
// send them when they end, and the frame does when they have lost the drive before they could.
#pragma once

#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {

/// The axis reports its set position and its set speed.
void add_default_monitor_data(ListWriter& list);

/// Switches the third current filter off and puts the controller's settings back.
void add_saved_controller(ListWriter& list, const SavedController& saved);

/// The torque limiter works with its own limits.
void add_default_torque_limiter(ListWriter& list);

}  // namespace kvx10::mc
