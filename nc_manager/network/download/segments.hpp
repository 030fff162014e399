/// Sends the image of a system module to the drives that have opened it for writing.
#pragma once

#include "network/download/broadcast.hpp"

namespace kvx10::nc {

/// Shows its progress in the module parts of `audience`. The last segment always goes to each drive
/// by itself. After a failure no drive has the block open any more.
[[nodiscard]] DownloadFailure send_system_image(Bytes image, const Drives& drives,
                                                std::optional<SegmentBroadcast> broadcast,
                                                const Drives& audience);

}  // namespace kvx10::nc
