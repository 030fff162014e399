// Moves the values of the slots between the library and the frames of a drive channel.
//
// Every frame to the drive carries a new counter and names one record. The drive answers with that
// record and that counter, possibly some cycles later. Nothing here takes a lock: a slot is whole
// before it is counted.
#pragma once

#include <cstdint>

#include <kvx10/bytes.hpp>

#include "frame/records/mc_axis_data.hpp"

namespace kvx10::mc {

/// What the data points offer for the exchange.
[[nodiscard]] ExchangeFrames frames_of(const ChannelCyclicData& points);

/// One cycle of the task class that exchanges the channel's data.
void ProcessCyclicPlkData(McAxisData& channel);

/// The step of a channel whose cyclic data run, which is light: the send channels that the drive
/// has switched off are freed, the exchange runs when it belongs to the NC task class, and the
/// external encoders follow their drive. It lies beside the exchange, which it inlines. `axis` is
/// the channel's.
Effort run_running_channel(McAxisData& channel, const McObj& axis);

/// Takes the position and the speed of both axes from the monitor data. It is for a task class of
/// its own, in which they are newer than in the axis structures.
void ProcessMonitorData(McAxisData& channel);

/// The cycle time of that task class [µs].
[[nodiscard]] std::uint32_t exchange_cycle_us(const McAxisData& channel);

/// The time from one frame that carries a record of read values to the next [µs].
[[nodiscard]] std::uint32_t record_time_us(const McAxisData& channel);

/// The time in which every value that is read in one record is renewed once [µs].
[[nodiscard]] inline std::uint32_t read_refresh_us(const McAxisData& channel) {
  return record_time_us(channel) * channel.cyclic.reads.records_in_use;
}

/// Where a write slot's value lies in the frame that leaves next.
[[nodiscard]] MutableBytes outgoing_bytes(McAxisData& channel, const WriteSlot& slot);

}  // namespace kvx10::mc
