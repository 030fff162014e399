/*
 * Starts sending a ParID on one of the send channels of a CAN network and records the channel once
 * the drive has accepted it. `begin_can_send` picks a channel and sends a one-entry parameter
 * list; `await_can_send` is then called until that transfer ends. Between the two calls the choice
 * is kept in the master's `coupling`.
 */
#include "frame/network/choice.hpp"
#include "frame/network/send_side.hpp"
#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {
namespace {

ErrorCode choose(const MasterSendRecord& request, ParId par_id, std::uint8_t& index) {
  const SendChannels& channels = send_channels_of(request.master);
  const auto is_ours = [&](const SendChannel& channel) {
    return channel.par_id == par_id && channel.owner == &request.master;
  };
  const auto is_free = [](const SendChannel& channel) { return channel.par_id == ParId::None; };

  // A slave receives under the number on which the master sends, so either number names both.
  const unsigned number = request.send_number != 0 ? request.send_number : request.receive_number;
  if (number == 0) {
    // A channel on which this master already has the ParID wins over a free one, even if the free
    // one comes first, so no second channel is used for the same value.
    const auto best = best_of(channels, is_ours, is_free);
    index = best.value_or(0);
    return best ? ErrorCode::None : ErrorCode::NoSendChannelLeft;
  }
  if (number > channels.size()) return ErrorCode::InvalidInput;
  index = static_cast<std::uint8_t>(number - 1);
  if (is_ours(channels[index]) || is_free(channels[index])) return ErrorCode::None;
  return request.slave == nullptr ? ErrorCode::MasterChannelInUse : ErrorCode::SlaveChannelInUse;
}

}  // namespace

Obstacle begin_can_send(const MasterSendRecord& request, ParId par_id, SendStart& start) {
  McObj& master = request.master;
  if (const auto obstacle = fail_on(choose(request, par_id, start.index))) return obstacle;
  // `choose` lets only the master's own or a free channel through, so nothing needs sending here.
  // `started` is left alone, which tells the caller that there is no transfer to await.
  if (send_channels_of(master)[start.index].sending) return {};

  ListTransaction list{master, request.send_keys->list};
  if (!list) return retry();
  // The channel is stored as a number from 1, so index 2 becomes 3; `await_can_send` subtracts the
  // 1 again.
  master.coupling = {.sent_par_id = par_id,
                     .send_channel = static_cast<std::uint8_t>(start.index + 1)};
  list.add(send_channel_par_ids[start.index], par_id);
  start.started = list.send(request.fb, {.movement = request.movement});
  return start.started ? Obstacle{} : retry();
}

Obstacle await_can_send(const MasterSendRecord& request) {
  McObj& master = request.master;
  switch (list_result(master)) {
    case Transfer::Running: return stay();
    case Transfer::Failed: return fail(ErrorCode::ParListTransferFailed);
    case Transfer::Cancelled: return aborted();
    case Transfer::Done: break;
  }
  // The entry is written only after the transfer is done, so a failed or cancelled list never
  // shows up as a sending channel. The network's axes share this table, hence the owner.
  send_channels_of(master)[master.coupling.send_channel - 1U] = {
      .par_id = master.coupling.sent_par_id, .sending = true, .owner = &master};
  return {};
}

}  // namespace kvx10::mc
