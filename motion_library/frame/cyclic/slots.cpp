#include "frame/cyclic/slots.hpp"

#include <algorithm>
#include <atomic>
#include <optional>

#include "frame/cyclic/can_channels.hpp"

namespace kvx10::mc {
namespace {

using enum ErrorCode;

bool is_slot_size(unsigned size) { return is_one_of(size, 1U, 2U, 4U); }

/// The exchange may interrupt at any point, so a slot is counted only when it is whole.
template <class List, class Slot>
Slot& append(List& list, const Slot& slot) {
  Slot& appended = list.slots[list.count] = slot;
  std::atomic_signal_fence(std::memory_order_release);
  ++list.count;
  return appended;
}

/// Before a write slot carries a value, for the exchange, which may also interrupt at any point.
void mark_write_value(McAxisData& channel) {
  channel.cyclic.write_values_given = true;
  std::atomic_signal_fence(std::memory_order_release);
}

std::span<ReadRecord> records_of(McAxisData& channel) {
  return std::span{channel.cyclic.reads.records}.first(channel.sizes().records);
}

/// A record that holds nothing but repeated values need not be asked for.
void recount(CyclicReads& reads) {
  std::uint8_t slots = 0;
  std::uint8_t records = 0;
  for (std::uint8_t index = 0; index < reads.records.size(); ++index) {
    for (const ReadSlot& slot : reads.records[index].in_use()) {
      if (slot.repeated) continue;
      ++slots;
      records = index + 1;
    }
  }
  reads.slots_in_use = slots;
  reads.records_in_use = records;
}

/// The lowest aligned place in the record's part of the receive buffer that is still free.
std::optional<std::uint16_t> free_position(const McAxisData& channel, std::size_t index,
                                           unsigned size) {
  const auto slots = channel.cyclic.reads.records[index].in_use();
  const std::size_t stride = channel.sizes().record_stride;
  for (std::size_t at = index * stride; at + size <= (index + 1) * stride; at += size) {
    const auto overlaps = [&](const ReadSlot& slot) {
      return at < slot.position + slot.size + 0U && slot.position < at + size;
    };
    if (std::ranges::none_of(slots, overlaps)) return static_cast<std::uint16_t>(at);
  }
  return std::nullopt;
}

bool has_room(const McAxisData& channel, std::size_t index, unsigned size) {
  const CycSizeTable& sizes = channel.sizes();
  const ReadRecord& record = channel.cyclic.reads.records[index];
  const unsigned quota = size == 1   ? sizes.record_one_byte_slots
                         : size == 2 ? sizes.record_two_byte_slots
                                     : sizes.record_slots;
  return record.count < sizes.record_slots && record.count_of_size(size) < quota &&
         record.bytes_used() + size <= channel.cyclic.from_drive_length &&
         free_position(channel, index, size);
}

void add_read_slot(McAxisData& channel, std::size_t index, ParId par_id, unsigned size,
                   bool repeated) {
  ReadRecord& record = channel.cyclic.reads.records[index];
  ReadSlot slot;
  slot.par_id = par_id;
  slot.size = static_cast<std::uint8_t>(size);
  slot.offset = static_cast<std::uint8_t>(record.bytes_used());
  slot.position = *free_position(channel, index, size);
  slot.repeated = repeated;
  channel.cyclic.read_slots_added = true;
  append(record, slot);
  recount(channel.cyclic.reads);
}

bool add_to_one_record(McAxisData& channel, ParId par_id, unsigned size) {
  for (std::size_t index = 0; index < channel.sizes().records; ++index) {
    if (!has_room(channel, index, size)) continue;
    add_read_slot(channel, index, par_id, size, false);
    return true;
  }
  return false;
}

bool add_to_every_record(McAxisData& channel, ParId par_id, unsigned size) {
  const std::size_t count = channel.sizes().records;
  for (std::size_t index = 0; index < count; ++index) {
    if (!has_room(channel, index, size)) return false;
  }
  for (std::size_t index = 0; index < count; ++index) {
    add_read_slot(channel, index, par_id, size, index != 0);
  }
  return true;
}

std::size_t count_records_with(McAxisData& channel, ParId par_id) {
  return static_cast<std::size_t>(std::ranges::count_if(
      records_of(channel), [&](ReadRecord& record) { return record.find(par_id) != nullptr; }));
}

/// Calls `visit(record, slot)` for the ParID's first slot, or for all of them. Returns how many.
template <class Visit>
std::size_t for_slots_of(McAxisData& channel, ParId par_id, CyclicReadMode mode, Visit visit) {
  std::size_t found = 0;
  for (ReadRecord& record : records_of(channel)) {
    if (found != 0 && mode == CyclicReadMode::OneRecord) break;
    if (ReadSlot* slot = record.find(par_id)) {
      visit(record, *slot);
      ++found;
    }
  }
  return found;
}

ReadPlace place_of(const McAxisData& channel, const ReadRecord& record, const ReadSlot& slot) {
  const auto index = static_cast<std::uint8_t>(&record - channel.cyclic.reads.records.data());
  return {slot.position, index, record.index_of(slot), slot.valid};
}

std::optional<std::uint8_t> reserve_write_data(McAxisData& channel, unsigned size) {
  if (channel.on_can()) return reserve_can_write_data(channel, size);
  const unsigned offset = channel.cyclic.writes.bytes_used();
  if (offset + size > channel.cyclic.to_drive_length) return std::nullopt;
  return static_cast<std::uint8_t>(offset);
}

}  // namespace

ErrorCode CyclicReadAlloc(McAxisData& channel, ParId par_id, unsigned size, void* destination,
                          CyclicReadMode mode, ReadPlace& place) {
  place = {};
  if (!is_slot_size(size)) return InvalidParIdSize;
  const bool everywhere = mode == CyclicReadMode::EveryRecord;
  if (const std::size_t present = count_records_with(channel, par_id); present == 0) {
    const auto add = everywhere ? add_to_every_record : add_to_one_record;
    if (!add(channel, par_id, size)) return CyclicReadFull;
  } else if (everywhere && present < channel.sizes().records) {
    return ParIdReadModeConflict;
  }
  if (destination != nullptr) {
    for_slots_of(channel, par_id, CyclicReadMode::EveryRecord,
                 [&](ReadRecord&, ReadSlot& slot) { slot.destination = destination; });
  }
  for_slots_of(channel, par_id, CyclicReadMode::OneRecord, [&](ReadRecord& record, ReadSlot& slot) {
    place = place_of(channel, record, slot);
  });
  return None;
}

ErrorCode CyclicReadValid(McAxisData& channel, ParId par_id, CyclicReadMode mode) {
  const std::size_t found =
      for_slots_of(channel, par_id, mode, [](ReadRecord&, ReadSlot& slot) { slot.valid = true; });
  return found != 0 ? None : CyclicDataConfigFailed;
}

ErrorCode CyclicReadDealloc(McAxisData& channel, ParId par_id, CyclicReadMode mode) {
  CyclicReads& reads = channel.cyclic.reads;
  ErrorCode error = None;
  const std::size_t found =
      for_slots_of(channel, par_id, mode, [&](ReadRecord& record, ReadSlot& slot) {
        if (slot.valid) return;
        if (&slot == &record.in_use().back()) {
          --record.count;
        } else {
          error = CyclicDataConfigFailed;
        }
      });
  // With all records in use, the ParID may have been one that found no room.
  if (found == 0 && reads.records_in_use < channel.sizes().records) error = CyclicDataConfigFailed;
  recount(reads);
  return error;
}

void discard_unconfirmed_reads(McAxisData& channel) {
  for (ReadRecord& record : records_of(channel)) {
    while (record.count != 0 && !record.in_use().back().valid) --record.count;
  }
  recount(channel.cyclic.reads);
}

ErrorCode CycReadPMAlloc(McAxisData& channel, ParId par_id, unsigned size, std::uint8_t record,
                         ReadPlace& place) {
  if (!is_slot_size(size)) return InvalidParIdSize;
  if (record >= channel.sizes().records) return CyclicReadFull;
  const ReadRecord& slots = channel.cyclic.reads.records[record];
  if (slots.count == slots.slots.size() || !free_position(channel, record, size)) {
    return CyclicReadFull;
  }
  add_read_slot(channel, record, par_id, size, false);
  place = place_of(channel, slots, slots.in_use().back());
  return None;
}

void CycReadPMDeAlloc(McAxisData& channel, std::uint8_t record, ParId par_id) {
  if (record >= channel.sizes().records) return;
  ReadRecord& slots = channel.cyclic.reads.records[record];
  const auto in_use = slots.in_use();
  const auto removed = std::ranges::remove(in_use, par_id, &ReadSlot::par_id);
  slots.count = static_cast<std::uint8_t>(in_use.size() - removed.size());
  recount(channel.cyclic.reads);
}

ErrorCode CyclicWriteAlloc(McAxisData& channel, ParId par_id, unsigned size, const void* source,
                           std::uint8_t& slot) {
  if (!is_slot_size(size)) return InvalidParIdSize;
  WriteSlots& writes = channel.cyclic.writes;
  WriteSlot* found = writes.find(par_id);
  if (found == nullptr) {
    if (writes.count >= channel.sizes().write_slots) return CyclicWriteFull;
    const auto offset = reserve_write_data(channel, size);
    if (!offset) return CyclicWriteFull;
    found = &append(writes, WriteSlot{{par_id, static_cast<std::uint8_t>(size), *offset}});
  }
  if (source != nullptr) {
    mark_write_value(channel);
    found->source = source;
  }
  slot = writes.index_of(*found);
  return None;
}

ErrorCode CyclicWriteValid(McAxisData& channel, ParId par_id) {
  WriteSlot* slot = channel.cyclic.writes.find(par_id);
  if (slot == nullptr) return CyclicDataConfigFailed;
  mark_write_value(channel);
  slot->valid = true;
  return None;
}

ErrorCode CyclicWriteDealloc(McAxisData& channel, ParId par_id) {
  WriteSlots& writes = channel.cyclic.writes;
  const WriteSlot* slot = writes.find(par_id);
  if (slot != nullptr && slot->valid) return None;
  if (slot == nullptr || slot != &writes.in_use().back()) return CyclicDataConfigFailed;
  if (channel.on_can()) release_can_write_data(channel, *slot);
  --writes.count;
  return None;
}

}  // namespace kvx10::mc
