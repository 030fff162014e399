/// Hands out the slots of a broadcast block. Only commands in the NC task do that.
#pragma once

#include <cstdint>

#include "core/errors/result.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {

/// One of a drive channel's drive-to-drive records.
struct SendRecord {
  NcMod& mod;
  Channel& channel;
  std::size_t index;  ///< Counted from 0.

  PdoEntry place() const { return channel.net.map.drive_to_drive[index]; }
};

/// Where a drive finds a value that it cannot ask for by its sender's name alone.
struct ReceivePoint {
  std::uint8_t node = 0;
  std::uint16_t bit_offset = 0;
  SlotDataKind kind = SlotDataKind::Plain;
  std::uint32_t cycle_us =
      0;  ///< From one time stamp to the next; 0 when every frame has a new one.
};

/// Has the record copied into the block of the receiver's interface in every cycle, unless it is
/// carried there already.
Result<ReceivePoint> kpnwc_init_copy_rec_data(const SendRecord& sender, NcMod& receiver);

/// A place in the block of the drive's interface.
struct BroadcastPoint {
  MutableBytes data;
  std::uint16_t bit_offset = 0;
};

/// Takes the slots for `length` bytes that the caller writes in every cycle of the task class.
Result<BroadcastPoint> take_broadcast_point(NcMod& mod, std::size_t length,
                                            std::uint8_t task_class);

}  // namespace kvx10::nc
