#include "frame/cycle/channel_init.hpp"

#include <algorithm>

#include "frame/cyclic/can_channels.hpp"
#include "frame/cyclic/exchange.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/log.hpp"
#include "frame/position/endless.hpp"
#include "frame/transfer/drive_defaults.hpp"

namespace kvx10::mc {
namespace {

using enum CyclicState;

/// The header, the record selector and a byte to make it even.
constexpr unsigned shortest_to_drive_frame = 4;

void stop_receiving(ReceiveEntry& entry) { entry.receiving = entry.fixed = false; }

/// The slaves of a drive that has been away must be connected to it anew.
void ClearMasterInInformation(const McAxisData& master) {
  for (McAxisData& slave : master.module->list->channels) {
    for (ReceiveEntry& entry : slave.receive_entries) {
      if (entry.master != nullptr && entry.master->channel == &master) stop_receiving(entry);
    }
  }
}

/// A drive that has started afresh knows nothing of what the library had set up on it.
void forget_drive(McAxisData& channel) {
  if (channel.on_can()) release_can_write_data(channel);
  channel.cyclic = {.exchange = {.sent_counter = channel.cyclic.exchange.sent_counter}};
  channel.dfb = {};
  channel.forget_sending();
  channel.trigger_slots = {};
  channel.pending_restore = {};
  for (ExternalEncoder& encoder : channel.encoders) encoder.read_position.reset();
  channel.axis->limit_claims = 0;
  for (McObj* axis : {channel.axis, channel.virtual_axis}) {
    axis->automat_owner = FbId::None;
    axis->networks = {};
  }
}

/// A task class that is faster than the network must not send more frames than that carries.
std::uint8_t task_cycles_per_frame(const McAxisData& channel) {
  const NcMod& drive = *channel.module->nc_mod;
  const std::int64_t frame_us = std::int64_t{drive.network_cycle_us} * drive.multiplex_factor;
  const std::int64_t cycle_us = exchange_cycle_us(channel);
  if (cycle_us == 0 || frame_us <= cycle_us) return 1;
  return saturate<std::uint8_t>(ceil_div(frame_us, cycle_us));
}

Effort take_up_drive(McAxisData& channel) {
  if (std::ranges::any_of(channel.send_channels, &SendChannel::sending)) {
    ClearMasterInInformation(channel);
  }
  std::ranges::for_each(channel.receive_entries, stop_receiving);
  const bool restarted = channel.axis->app->network.system_started != 0;
  if (restarted) forget_drive(channel);

  CyclicExchange& exchange = channel.cyclic.exchange;
  exchange.reload = exchange.countdown = task_cycles_per_frame(channel);
  channel.cyclic.state = Restore;
  return restarted ? Effort::Heavy : Effort::Light;
}

void send(McAxisData& channel, ListWriter& list, CyclicState next) {
  channel.axis->list.used_by_frame = list.send(FbId::InitFunction);
  if (channel.axis->list.used_by_frame) channel.cyclic.state = next;
}

/// Whether the frame's list has gone through. One that has failed fails the channel.
bool list_is_done(McAxisData& channel) {
  const Transfer result = list_result(*channel.axis);
  if (result == Transfer::Running) return false;
  channel.axis->list.used_by_frame = false;
  if (result != Transfer::Done) channel.cyclic.state = Failed;
  return result == Transfer::Done;
}

void restore(McAxisData& channel) {
  if (channel.axis->list.used_by_frame) return;
  const PendingRestore& pending = channel.pending_restore;
  ListWriter list{*channel.axis};
  if (pending.controller) {
    add_default_monitor_data(list);
    add_saved_controller(list, *pending.controller);
  }
  if (pending.torque_limiter) {
    add_default_torque_limiter(list);
    channel.axis->limit_claims = 0;
  }
  if (list.empty()) {
    channel.cyclic.state = CheckDataPoints;
  } else {
    send(channel, list, AwaitRestore);
  }
}

void await_restore(McAxisData& channel) {
  if (!list_is_done(channel)) return;
  channel.pending_restore = {};
  channel.cyclic.state = CheckDataPoints;
}

void log_configuration(const McAxisData& channel, const char* text) {
  log_problem(channel.axis->app->identity.name);
  log_problem("POWERLINK configuration");
  log_problem(text);
}

std::uint8_t data_length(const CyclicDataPoint& point) {
  if (!point.created || point.length <= cyclic_data_header_size) return 0;
  return static_cast<std::uint8_t>(point.length - cyclic_data_header_size);
}

/// Takes over the lengths of the data points. Returns what is wrong with them, or null.
const char* take_data_points(McAxisData& channel) {
  const ChannelCyclicData& points = *channel.data_points;
  channel.take_frames(frames_of(points));
  channel.exchanges_in_nc_class = points.task_class == 0;
  if (!points.to_drive.created || points.to_drive.length < shortest_to_drive_frame) {
    return "Cyc. data to drive < 4Byte?";
  }
  if (!points.from_drive.created && points.from_drive.status != 0) {
    return "Cyc. data from drive error";
  }
  channel.cyclic.to_drive_length = data_length(points.to_drive);
  channel.cyclic.from_drive_length = data_length(points.from_drive);
  if (channel.cyclic.from_drive_length == 0) log_configuration(channel, "Cyc. data from drive off");
  return points.monitor.length != sizeof(MonitorData) ? "Monitor data from drive reduced" : nullptr;
}

void start_running(McAxisData& channel) {
  channel.cyclic.read_ready = ReadReady::Yes;
  channel.cyclic.state = Running;
  channel.valid = true;
}

Effort check_data_points(McAxisData& channel) {
  if (const char* fault = take_data_points(channel)) {
    log_configuration(channel, fault);
    channel.cyclic.state = Failed;
    return Effort::Heavy;
  }
  if (channel.cyclic.read_ready == ReadReady::Yes) {
    start_running(channel);
  } else {
    channel.cyclic.read_ready = ReadReady::BeingConfigured;
    channel.cyclic.state = PlaceSelector;
  }
  return Effort::Light;
}

/// The selector's slot only reserves its byte. It is never made valid, or the exchange would
/// overwrite the selector with the slot's value.
Effort place_selector(McAxisData& channel) {
  std::uint8_t slot = 0;
  const ErrorCode error = CyclicWriteAlloc(channel, ParId::FromDriveRecord, 1, nullptr, slot);
  if (error != ErrorCode::None) {
    log_problem("Cyc. data to drive (info=code)", to_underlying(error));
    channel.cyclic.state = Failed;
    return Effort::Heavy;
  }
  channel.cyclic.exchange.selector_offset = channel.cyclic.writes.slots[slot].offset;
  ListWriter list{*channel.axis};
  list.add(ParId::ToDriveIndex, channel.cyclic.exchange.selector_offset);
  list.add(ParId::ToDriveParId, ParId::FromDriveRecord);
  send(channel, list, AwaitSelector);
  return Effort::Light;
}

void fail_axes(McAxisData& channel) {
  channel.valid = false;
  channel.axis->init.state = channel.virtual_axis->init.state = InitState::Failed;
}

/// Out of line: the states that set the channel up build lists and log, and the cycle of a running
/// channel, which does neither, then needs fewer registers.
[[gnu::noinline]] Effort step(McAxisData& channel) {
  switch (channel.cyclic.state) {
    case AwaitNetwork: return take_up_drive(channel);
    case Restore: restore(channel); break;
    case AwaitRestore: await_restore(channel); break;
    case CheckDataPoints: return check_data_points(channel);
    case PlaceSelector: return place_selector(channel);
    case AwaitSelector:
      if (list_is_done(channel)) start_running(channel);
      break;
    case Running: run_running_channel(channel, *channel.axis); break;
    case Failed: fail_axes(channel); break;
  }
  return Effort::Light;
}

}  // namespace

Effort run_channel(McAxisData& channel, McObj& axis) {
  if (channel.unusable || axis.nc_object->channel_missing) return Effort::Light;
  if (!axis.structure_points_back()) {
    channel.cyclic.state = Failed;
    return Effort::Light;
  }
  if (!axis.network_up()) channel.cyclic.state = AwaitNetwork;
  if (channel.cyclic.state == Running) return run_running_channel(channel, axis);
  if (channel.cyclic.state == AwaitNetwork) channel.valid = axis.list.used_by_frame = false;
  return axis.network_up() ? step(channel) : Effort::Light;
}

}  // namespace kvx10::mc
