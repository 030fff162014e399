#include "frame/cyclic/exchange.hpp"

#include <algorithm>
#include <atomic>

#include "frame/cyclic/can_channels.hpp"
#include "frame/position/endless.hpp"
#include "frame/records/mc_list.hpp"

namespace kvx10::mc {
namespace {

MutableBytes frame_of(const CyclicDataPoint& point) {
  if (!point.created || point.buffer == nullptr) return {};
  return {point.buffer, point.length};
}

MutableBytes data_of(MutableBytes frame) { return slice(frame, cyclic_data_header_size); }

/// The first place from the oldest on whose frame has this counter, which becomes the oldest frame
/// still known; null for none.
[[gnu::noinline]] const std::uint8_t* search_answer(FrameRing& ring, std::uint8_t counter,
                                                    std::uint8_t newest_counter) {
  std::uint8_t index = ring.oldest;
  do {
    if (ring.counter_at(index, newest_counter) == counter) {
      return &ring.records[ring.oldest = index];
    }
    index = FrameRing::next(index);
  } while (index != ring.oldest);
  return nullptr;
}

/// The record that the frame with this counter asked for, which becomes the oldest frame still
/// known; null for a frame too old to be known. Taken places have counters of their own, so such a
/// counter names one place, at its distance from the newest frame. Only 0 may also be that of
/// places that no frame has taken yet, and is searched for.
[[gnu::always_inline]] inline const std::uint8_t* match_answer(FrameRing& ring,
                                                               std::uint8_t counter,
                                                               std::uint8_t newest_counter) {
  if (counter == 0 && ring.taken != FrameRing::size) [[unlikely]] {
    return search_answer(ring, counter, newest_counter);
  }
  const auto distance = static_cast<std::uint8_t>(newest_counter - counter);
  if (distance >= ring.taken) return nullptr;
  ring.oldest =
      static_cast<std::uint8_t>((ring.newest + FrameRing::size - distance) % FrameRing::size);
  return &ring.records[ring.oldest];
}

/// A value of 1, 2 or 4 bytes, or what of it fits, byte by byte: a call of `memmove` would cost
/// more than the copy, and would make the exchange save the registers that it clobbers.
void copy_value(MutableBytes to, Bytes from) {
  const std::size_t count = std::min(to.size(), from.size());
  for (std::size_t index = 0; index < count; ++index) to[index] = from[index];
}

/// Out of line: a record holds few values or none, and the exchange around them then needs fewer
/// registers.
[[gnu::noinline]] void unpack(CyclicReads& reads, const ReadRecord& record, Bytes data) {
  for (const ReadSlot& slot : record.in_use()) {
    const MutableBytes value = std::span{reads.buffer}.subspan(slot.position, slot.size);
    copy_value(value, slice(data, slot.offset));
    if (slot.valid && slot.destination != nullptr) {
      copy_value({static_cast<std::uint8_t*>(slot.destination), value.size()}, value);
    }
  }
}

[[gnu::always_inline]] inline void receive(CyclicData& cyclic, MutableBytes frame) {
  CyclicExchange& exchange = cyclic.exchange;
  exchange.received_counter = frame.front();
  if (exchange.ring.oldest == exchange.ring.newest) return;
  const bool reading = cyclic.read_slots_added;
  if (const std::uint8_t* asked =
          match_answer(exchange.ring, exchange.received_counter, exchange.sent_counter)) {
    const ReadRecord& record = cyclic.reads.records[*asked];
    if (reading && record.count != 0) unpack(cyclic.reads, record, data_of(frame));
    exchange.received_record = *asked;
  }
  const bool wraps = !reading || ++exchange.current_record >= cyclic.reads.records_in_use;
  if (wraps) exchange.current_record = 0;
}

void pack(const WriteSlots& writes, MutableBytes data) {
  for (const WriteSlot& slot : writes.in_use()) {
    if (slot.source == nullptr && !slot.valid) continue;
    const auto* value =
        slot.source != nullptr ? static_cast<const std::uint8_t*>(slot.source) : slot.value.data();
    copy_value(slice(data, slot.offset), {value, slot.size});
  }
}

[[gnu::always_inline]] inline void send(CyclicData& cyclic, MutableBytes frame) {
  CyclicExchange& exchange = cyclic.exchange;
  store_le(data_of(frame), exchange.selector_offset, exchange.current_record);
  if (cyclic.write_values_given) pack(cyclic.writes, data_of(frame));
  // The new counter tells the drive that the frame is complete.
  std::atomic_signal_fence(std::memory_order_release);
  frame.front() = ++exchange.sent_counter;

  exchange.ring.add(exchange.current_record);
}

void take_monitor_data(McObj& axis, MonitorData::Motion motion) {
  if (!axis.nc_object->deployed || axis.state == McAxisState::Homing || axis.position_invalid) {
    return;
  }
  axis.monitor = motion;
  Modulo(axis.modulo, motion.position);
  axis.parameters.actual_velocity = axis.modulo.to_units(motion.speed);
}

/// Inlined into both of its callers, with `receive` and `send`: the cycle of a running channel, the
/// most frequent one, then makes no call for its exchange.
[[gnu::always_inline]] inline void exchange(McAxisData& channel, const ExchangeFrames& frames) {
  CyclicExchange& exchange = channel.cyclic.exchange;
  if (exchange.countdown > 1) {
    --exchange.countdown;
    return;
  }
  exchange.countdown = exchange.reload;
  if (const MutableBytes incoming = frames.from_drive; !incoming.empty()) {
    receive(channel.cyclic, incoming);
  }
  if (const MutableBytes outgoing = frames.to_drive; !outgoing.empty()) {
    send(channel.cyclic, outgoing);
  }
}

void free_released_send_channels(McAxisData& channel, NcObj& object) {
  object.send_channel_released = false;
  auto& released = channel.data_points->send_channel_released;
  for (std::size_t index = 0; index < send_channel_count; ++index) {
    if (!released[index]) continue;
    channel.stop_sending(index);
    released[index] = false;
  }
}

}  // namespace

ExchangeFrames frames_of(const ChannelCyclicData& points) {
  return {frame_of(points.to_drive), frame_of(points.from_drive)};
}

/// Another task class's exchange may run before the channel's is set up, so it takes the frames
/// from the data points themselves.
void ProcessCyclicPlkData(McAxisData& channel) {
  exchange(channel, frames_of(*channel.data_points));
}

Effort run_running_channel(McAxisData& channel, const McObj& axis) {
  NcObj& object = *axis.nc_object;
  if (object.send_channel_released) free_released_send_channels(channel, object);
  if (channel.exchanges_in_nc_class) exchange(channel, channel.frames());
  if (channel.encoder_attached) update_external_encoders(channel);
  return Effort::Light;
}

void ProcessMonitorData(McAxisData& channel) {
  const Bytes frame = frame_of(channel.data_points->monitor);
  if (frame.size() < sizeof(MonitorData)) return;
  MonitorData monitor;
  copy_bytes(mutable_bytes_of(monitor), frame);
  take_monitor_data(*channel.axis, monitor.axis);
  take_monitor_data(*channel.virtual_axis, monitor.virtual_axis);
}

std::uint32_t exchange_cycle_us(const McAxisData& channel) {
  const NcList& nc_list = *channel.module->list->nc_list;
  const std::uint8_t task_class = channel.data_points->task_class;
  return task_class == 0 ? nc_list.cycle_us : nc_list.task_class_cycle_us[task_class];
}

std::uint32_t record_time_us(const McAxisData& channel) {
  return exchange_cycle_us(channel) * (channel.on_can() ? 1U : channel.cyclic.exchange.reload);
}

MutableBytes outgoing_bytes(McAxisData& channel, const WriteSlot& slot) {
  const MutableBytes data =
      channel.on_can() ? can_write_data(channel) : data_of(frame_of(channel.data_points->to_drive));
  return slice(data, slot.offset, slot.size);
}

}  // namespace kvx10::mc
