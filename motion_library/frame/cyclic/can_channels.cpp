/*
 * Starts the channels of a CAN network and shares out the bytes of each drive's record among its
 * write slots. A record's size_map holds a slot's size at the slot's first byte and 0 elsewhere;
 * reserving and releasing both depend on this.
 */
#include "frame/cyclic/can_channels.hpp"

#include "frame/transfer/nc_action.hpp"

namespace kvx10::mc {
namespace {

CanChannelRecord* record_of(const McAxisData& channel) {
  const McObjRecord& drive = *channel.module;
  if (drive.index_on_network >= can_channel_slots) return nullptr;
  return &drive.can_net->channel_records[drive.index_on_network];
}

}  // namespace

void start_can_channels(McCanNet& net) {
  for (std::uint8_t slot = 0; slot < net.configured_slots; ++slot) {
    CanNetworkStructure& object = *net.object;
    // A slot with an identifier is left alone; one whose start has failed is tried again in the
    // next call while its identifier is still 0.
    if (object.slots[slot].identifier != 0) continue;
    object.slot_index = slot;
    object.record = &net.channel_records[slot];
    const NcStatus status =
        McNcaction(object.header.nc_object.get(), actions::start_can_channel, FbId::None);
    if (status == NcStatus::Ok) ++net.started_slots;
  }
}

std::optional<std::uint8_t> reserve_can_write_data(McAxisData& channel, unsigned size) {
  CanChannelRecord* record = record_of(channel);
  if (record == nullptr) return std::nullopt;
  auto& sizes = record->size_map;
  std::size_t offset = sizes.size();
  while (offset != 0 && sizes[offset - 1] == 0) --offset;
  // The scan stops behind the last entry, which marks only its slot's first byte. With sizes 4 at
  // 0 and 2 at 4 it stops at 5, and adding 2 - 1 gives 6, the first free byte. Gaps before the
  // last slot are not filled.
  if (offset != 0) offset += sizes[offset - 1] - 1U;
  if (offset + size > sizes.size()) return std::nullopt;
  sizes[offset] = static_cast<std::uint8_t>(size);
  return static_cast<std::uint8_t>(offset);
}

void release_can_write_data(McAxisData& channel, const WriteSlot& slot) {
  record_of(channel)->size_map[slot.offset] = 0;
}

void release_can_write_data(McAxisData& channel) {
  for (const WriteSlot& slot : channel.cyclic.writes.in_use())
    release_can_write_data(channel, slot);
}

MutableBytes can_write_data(McAxisData& channel) {
  CanChannelRecord* record = record_of(channel);
  return record != nullptr ? MutableBytes{record->data} : MutableBytes{};
}

}  // namespace kvx10::mc
