// The places of values in a channel's cyclic data. Changing them takes the cyclic-data lock; blocks
// leave that to `CyclicReadInit` and `CyclicWriteInit`.
#pragma once

#include <cstdint>

#include <kvx10/bytes.hpp>
#include <kvx10/mc/cyclic_data.hpp>

#include "frame/records/mc_axis_data.hpp"

namespace kvx10::mc {

/// Where a value is read; for one that lies in every record, in the first.
struct ReadPlace {
  std::uint16_t position = 0;  ///< In the receive buffer.
  std::uint8_t record = 0;
  std::uint8_t slot = 0;  ///< Within the record.
  bool valid = false;
};

/// Finds the ParID's slot or makes one. A `destination` that is not null replaces the slot's.
[[nodiscard]] ErrorCode CyclicReadAlloc(McAxisData& channel, ParId par_id, unsigned size,
                                        void* destination, CyclicReadMode mode, ReadPlace& place);
[[nodiscard]] ErrorCode CyclicReadValid(McAxisData& channel, ParId par_id, CyclicReadMode mode);
/// Removes the slot unless it is valid. Only the last slot of a record can go.
ErrorCode CyclicReadDealloc(McAxisData& channel, ParId par_id, CyclicReadMode mode);
/// Removes the slots that have not become valid, from the end of each record.
void discard_unconfirmed_reads(McAxisData& channel);

/// Makes a slot in the given record whatever the quotas say: the power meter plans its own layout.
[[nodiscard]] ErrorCode CycReadPMAlloc(McAxisData& channel, ParId par_id, unsigned size,
                                       std::uint8_t record, ReadPlace& place);
/// Removes such a slot wherever in the record it lies, valid or not.
void CycReadPMDeAlloc(McAxisData& channel, std::uint8_t record, ParId par_id);

/// Finds the ParID's slot or makes one. A `source` that is not null replaces the slot's.
[[nodiscard]] ErrorCode CyclicWriteAlloc(McAxisData& channel, ParId par_id, unsigned size,
                                         const void* source, std::uint8_t& slot);
[[nodiscard]] ErrorCode CyclicWriteValid(McAxisData& channel, ParId par_id);
/// Removes the slot unless it is valid. Only the last slot can go.
ErrorCode CyclicWriteDealloc(McAxisData& channel, ParId par_id);

/// The value that was last received at a position of the receive buffer.
template <Scalar T>
[[nodiscard]] T cyclic_value(const McAxisData& channel, std::uint16_t position) {
  return load_le<T>(channel.cyclic.reads.buffer, position);
}

/// What a write slot without a source sends from now on.
template <Scalar T>
  requires(sizeof(T) <= sizeof(WriteSlot::value))
void set_cyclic_value(McAxisData& channel, std::uint8_t slot, T value) {
  store_le(channel.cyclic.writes.slots[slot].value, 0, value);
}

/// The frame count from which every record shows what the drive knows now, for `is_fresh`.
[[nodiscard]] inline std::uint8_t fresh_from_now(const McAxisData& channel) {
  const CyclicData& cyclic = channel.cyclic;
  return static_cast<std::uint8_t>(cyclic.exchange.sent_counter + cyclic.reads.records_in_use);
}

/// Whether a wrapping frame counter has come to `target`.
[[nodiscard]] constexpr bool has_reached(std::uint8_t counter, unsigned target) {
  return static_cast<std::int8_t>(counter - target) >= 0;
}

[[nodiscard]] inline bool is_fresh(const McAxisData& channel, std::uint8_t fresh_from) {
  return has_reached(channel.cyclic.exchange.received_counter, fresh_from);
}

}  // namespace kvx10::mc
