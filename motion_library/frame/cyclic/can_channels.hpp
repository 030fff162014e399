// Cyclic data to drives on CAN. They lie in one record for each drive, which the NC manager sends
// once the library has started the drive's channel on the network.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/bytes.hpp>

#include "frame/records/can_net.hpp"
#include "frame/records/mc_axis_data.hpp"

namespace kvx10::mc {

/// Asks the NC manager to start those of the network's channels that do not run yet.
void start_can_channels(McCanNet& net);

/// Takes the bytes behind those in use in the drive's record, and returns their offset.
[[nodiscard]] std::optional<std::uint8_t> reserve_can_write_data(McAxisData& channel,
                                                                 unsigned size);

/// Frees the bytes of one slot, or those of all the channel's.
void release_can_write_data(McAxisData& channel, const WriteSlot& slot);
void release_can_write_data(McAxisData& channel);

/// Empty for a drive beyond the network's channels.
[[nodiscard]] MutableBytes can_write_data(McAxisData& channel);

}  // namespace kvx10::mc
