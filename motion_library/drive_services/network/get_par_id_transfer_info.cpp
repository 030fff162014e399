// MC_QX_GetParIDTransferInfo: which send and receive channels of a drive are in use, and by what.

#include <algorithm>

#include <kvx10/mc/network_transfer.hpp>

#include "frame/block.hpp"
#include "frame/network/master_send.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_GetParIDTransferInfo_typ;

enum class State : std::uint8_t { Idle = 0, Read = 10, Finished = 20 };

constexpr BlockKind<SendLock, ReceiveLock> kind{
    .id = FbId::GetParIDTransferInfo, .finished = State::Finished, .edge_ends_error = true};

/// On CAN the channels are the network's, and a channel that names a ParID is in use.
std::uint8_t describe_sending(const McObj& axis, ParIDTransferInfo& info) {
  const bool on_can = axis.channel->on_can();
  std::uint8_t used = 0;
  for (std::size_t index = 0; index < send_channel_count; ++index) {
    const SendChannel& channel = send_channels_of(axis)[index];
    if (on_can ? channel.par_id == ParId::None : !channel.sending) continue;
    info.Send[index + 1] = {.Used = 1,
                            .ParID = channel.par_id,
                            .Fixed = static_cast<std::uint8_t>(!on_can && channel.reserved)};
    ++used;
  }
  return used;
}

/// A data point of the network frame has the receiving drive channel for its master. A master
/// that the library does not serve may send what it has not been told of, and so show ParID 0.
bool is_data_point(const ReceiveEntry& entry, const McObj& axis) {
  return entry.master == nullptr || entry.master->channel == axis.channel;
}

ParIDReceiveInfo describe(const ReceiveEntry& entry, const McObj& axis) {
  ParIDReceiveInfo info{.Used = 1,
                        .ParID = entry.par_id,
                        .Fixed = entry.fixed,
                        .InterpolationMode = entry.interpolation_mode};
  if (is_data_point(entry, axis)) {
    info.Station = entry.station;
    info.BitOffset = entry.bit_offset;
    info.DataType = entry.data_type;
    return info;
  }
  const KVX10AXIS_typ& master = *entry.master->app;
  const ObjectIdentity& identity = master.identity;
  info.Master = entry.master->app;
  info.Station = static_cast<std::uint8_t>(identity.node);
  std::ranges::copy(identity.name, info.MasterName);
  info.MasterChannel = static_cast<std::uint8_t>(identity.channel + 1);
  info.MasterInterfaceKind = identity.interface_kind;
  info.MasterInterfaceIndex = identity.interface_index;
  return info;
}

std::uint8_t describe_receiving(const McObj& axis, ParIDTransferInfo& info) {
  std::uint8_t used = 0;
  for (std::size_t index = 0; index < receive_entry_count; ++index) {
    const ReceiveEntry& entry = axis.channel->receive_entries[index];
    if (!entry.receiving) continue;
    info.Receive[index + 1] = describe(entry, axis);
    ++used;
  }
  return used;
}

Step read(Instance& fb, McObj& axis) {
  if (const auto obstacle = initDone(axis)) return *obstacle;
  if (!lockPositionSend(axis, fb.SendKey)) return retry();
  if (!lockPositionReceive(axis, fb.ReceiveKey)) {
    unlockPositionSend(axis, fb.SendKey);
    return retry();
  }
  fb.Info = {};
  fb.FreeSendChannels =
      static_cast<std::uint8_t>(send_channel_count - describe_sending(axis, fb.Info));
  fb.FreeReceiveChannels =
      static_cast<std::uint8_t>(receive_entry_count - describe_receiving(axis, fb.Info));
  unlockPositionSend(axis, fb.SendKey);
  unlockPositionReceive(axis, fb.ReceiveKey);
  return done();
}

Step pass(Instance& fb, McObj& axis) {
  return is_in(fb, State::Idle) ? go_to(State::Read).traced() : read(fb, axis);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_GetParIDTransferInfo(MC_QX_GetParIDTransferInfo_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  if (fb->State == kvx10::to_underlying(State::Finished)) return;
  fb->Info = {};
  fb->FreeSendChannels = fb->FreeReceiveChannels = 0;
}
