#include "network/coupling/slots.hpp"

#include <algorithm>
#include <climits>

#include "network/powerlink/data_points.hpp"

namespace kvx10::nc {
namespace {

std::uint16_t frame_offset(const MnPresRecord& block, std::size_t slot) {
  return static_cast<std::uint16_t>(block.offset + slot * block.slot_size());
}

std::uint16_t bit_offset(const MnPresRecord& block, std::size_t slot) {
  return static_cast<std::uint16_t>(frame_offset(block, slot) * CHAR_BIT);
}

/// `length` bytes from a slot on. For real drives the stack is told to send them; a software drive
/// reads them where they are.
Result<MutableBytes> open_for_sending(NcMod& receiver, std::size_t slot, std::size_t length,
                                      std::uint8_t task_class) {
  const MnPresRecord& block = *receiver.net.block;
  const MutableBytes data = block.buffer.subspan(slot * block.slot_size(), length);
  if (!receiver.is_real()) return data;
  PlDataPoint point{};
  const FramePlace place{PointDirection::ToDrive, block.node, frame_offset(block, slot)};
  const Result<> bound = bind_point(receiver, place, data, task_class, point);
  if (!bound) return bound.error();
  return data;
}

/// The copy is made in the class in which a software drive runs, if one takes part.
Result<const MnPresTcLevel*> level_for(const NcMod& sender, const NcMod& receiver) {
  const MnPresRecord& block = *receiver.net.block;
  const bool same_class = sender.net.block->level_a.task_class == block.level_a.task_class;
  if (!same_class && !sender.is_real() && !receiver.is_real()) {
    return ErrorCode::CouplingTaskClassesDiffer;
  }
  const MnPresTcLevel& level = same_class || !receiver.is_real() ? block.level_a : block.level_b;
  if (!level.coupling_error.empty()) return level.coupling_error;
  return &level;
}

Result<std::uint32_t> receive_cycle_us(const NcMod& sender, const MnPresRecord& block,
                                       const MnPresTcLevel& level) {
  const std::uint32_t sent_us = sender.network_cycle_us * sender.multiplex_factor;
  const ErrorRecord misfit = error_of(ErrorCode::CouplingTiming, block.wide_slots);
  if (!cycles_fit(sent_us, block.cycle_us)) return misfit;
  if (!block.wide_slots) return sent_us <= block.cycle_us ? Result<std::uint32_t>{0U} : misfit;

  if (!cycles_fit(sent_us, sender.cycle_us)) return misfit;
  const std::uint32_t cycle_us = std::max(sent_us, level.cycle_us);
  return cycle_us >= block.cycle_us ? cycle_us : 0U;
}

/// A real drive's data arrive in the NC task class, so another class needs them once more.
Result<> receive_again(const SendRecord& sender, std::uint8_t task_class) {
  CouplingSender::Record& record = sender.channel.net.sender.records[sender.index];
  const PdoEntry place = sender.place();
  const Result<> bound =
      bind_point(sender.mod, {PointDirection::FromDrive, sender.mod.node, place.offset},
                 slice(mutable_bytes_of(record.second_copy), 0, place.length), task_class,
                 record.second_copy_point);
  PlkNode& node = sender.mod.net.powerlink;
  return bound ? nc_CECreate_NETTIME(sender.mod, node.second_net_time_us, task_class,
                                     node.second_net_time_point)
               : bound;
}

Result<NwcCopyRecord> kpnwc_init_copy_rec_src_data(const SendRecord& sender,
                                                   const MnPresTcLevel& level) {
  NwcCopyRecord copy{.task_class = level.task_class,
                     .source = &sender.channel.from_drive.drive_to_drive[sender.index],
                     .time_stamp = level.time_stamp};
  if (!sender.mod.is_real()) return copy;

  const std::uint32_t* arrival_us = &sender.mod.net_time_us;
  if (level.task_class != sender.mod.list->task_class) {
    if (const Result<> bound = receive_again(sender, level.task_class); !bound)
      return bound.error();
    copy.source = &sender.channel.net.sender.records[sender.index].second_copy;
    arrival_us = &sender.mod.net.powerlink.second_net_time_us;
  }
  if (level.kind == SlotDataKind::StampedEveryCycle) copy.time_stamp = arrival_us;
  if (level.kind == SlotDataKind::StampedOnChange) copy.change_indicator = arrival_us;
  return copy;
}

Result<> add_copy(const SendRecord& sender, NcMod& receiver, const MnPresTcLevel& level) {
  MnPresRecord& block = *receiver.net.block;
  if (block.coupling_slots >= block.slot_limit) return ErrorCode::BroadcastChannelFull;
  auto copy = kpnwc_init_copy_rec_src_data(sender, level);
  if (!copy) return copy.error();
  const auto slot =
      open_for_sending(receiver, block.coupling_slots, block.slot_size(), level.task_class);
  if (!slot) return slot.error();
  copy->slot = slot->data();

  NcList& list = *receiver.list;
  const CriticalSection section{list.locks.coupling};
  block.copies[block.coupling_slots++] = *copy;
  list.net.coupling.copying_classes.add(level.task_class);
  return {};
}

}  // namespace

Result<ReceivePoint> kpnwc_init_copy_rec_data(const SendRecord& sender, NcMod& receiver) {
  const MnPresRecord& block = *receiver.net.block;
  const auto level = level_for(sender.mod, receiver);
  if (!level) return level.error();
  const auto cycle_us = receive_cycle_us(sender.mod, block, **level);
  if (!cycle_us) return cycle_us.error();

  auto& slot_numbers = sender.channel.net.sender.records[sender.index].slot_numbers;
  if (block.order >= slot_numbers.size()) return ErrorCode::BroadcastChannelFull;
  std::uint16_t& slot_number = slot_numbers[block.order];
  if (slot_number == 0) {
    if (const Result<> added = add_copy(sender, receiver, **level); !added) return added.error();
    slot_number = block.coupling_slots;
  }
  return ReceivePoint{block.node, bit_offset(block, slot_number - 1U), (*level)->kind, *cycle_us};
}

Result<BroadcastPoint> take_broadcast_point(NcMod& mod, std::size_t length,
                                            std::uint8_t task_class) {
  MnPresRecord& block = *mod.net.block;
  const std::size_t slots = ceil_div(length, block.slot_size());
  if (block.coupling_slots + slots > block.slot_limit) return ErrorCode::BroadcastChannelFull;

  const auto first = static_cast<std::uint16_t>(block.slot_limit - slots);
  const auto data = open_for_sending(mod, first, length, task_class);
  if (!data) return data.error();
  block.slot_limit = first;
  return BroadcastPoint{*data, bit_offset(block, first)};
}

}  // namespace kvx10::nc
