// The library's note of where an axis has been told to go.
#pragma once

#include "frame/block.hpp"

namespace kvx10::mc {

/// Makes the actual position the commanded one, and starts counting periods afresh.
void InitCommandedOffsetAndPosition(McObj& axis);

/// Only the drive knows in which period a target has come to lie. This asks it, for a block that
/// still holds the list lock from sending the movement. False: try again in the next call.
[[nodiscard]] bool request_absolute_target(McObj& axis, FbId fb);

/// Takes the answer as the commanded position of `target`, and gives the list lock back.
[[nodiscard]] Transfer poll_absolute_target(McObj& axis, std::uint8_t& key, std::int32_t target);

}  // namespace kvx10::mc
