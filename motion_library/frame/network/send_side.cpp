/*
 * Finds the master's send channel for a ParID, or has the drive set one up. When no channel sends
 * it yet, `begin_send` fills the master's `coupling` record and starts an action on it;
 * `await_send` watches the flags in that record and then enters the channel in the table. The
 * record carries the ParID and the channel between the two, so it must not be overwritten while a
 * request runs.
 */
#include "frame/network/send_side.hpp"

#include "frame/network/choice.hpp"
#include "frame/transfer/list_transaction.hpp"
#include "frame/transfer/nc_action.hpp"

namespace kvx10::mc {
namespace {

/// A channel that the application has named is its own: only it may put something else there.
ErrorCode choose(const SendChannels& channels, ParId par_id, unsigned number, std::uint8_t& index) {
  if (number != 0) {
    index = static_cast<std::uint8_t>(number - 1);
    const SendChannel& named = channels[index];
    const bool taken = named.sending && named.par_id != par_id && !named.reserved;
    return taken ? ErrorCode::MasterChannelInUse : ErrorCode::None;
  }
  // Reserved channels that are sending match none of these, so a request without a number cannot
  // share them.
  const auto best = best_of(
      channels,
      [&](const SendChannel& c) { return c.sending && !c.reserved && c.par_id == par_id; },
      [&](const SendChannel& c) { return !c.sending && c.par_id == par_id; },
      [](const SendChannel& c) { return !c.sending; });
  index = best.value_or(0);
  return best ? ErrorCode::None : ErrorCode::NoSendChannelLeft;
}

}  // namespace

Obstacle begin_send(const MasterSendRecord& request, ParId par_id, SendStart& start) {
  McObj& master = request.master;
  if (!master.channel->data_points->drive_to_drive.created) {
    return fail(ErrorCode::NoSendChannelLeft);
  }
  const SendChannels& channels = master.channel->send_channels;
  if (const auto obstacle = fail_on(choose(channels, par_id, request.send_number, start.index))) {
    return obstacle;
  }
  if (channels[start.index].sending && channels[start.index].par_id == par_id) return {};

  if (!take_list(master, request.send_keys->list)) return retry();
  // The assignment also puts `done` and `error` back to their defaults; otherwise `await_send`
  // could take an earlier request's result for this one. Channels count from 1 here, so index 0 is
  // stored as 1.
  master.coupling = {.sent_par_id = par_id,
                     .send_channel = static_cast<std::uint8_t>(start.index + 1)};
  start.started = send_action(master, actions::couple_send, &master.coupling, request.fb);
  return start.started ? Obstacle{} : retry();
}

Obstacle await_send(const MasterSendRecord& request) {
  const CouplingRequest& coupling = request.master.coupling;
  // Comes before `done`, so a request that reports both is a failure.
  if (coupling.error) return fail(ErrorCode::DriveError);
  if (!coupling.done) return stay();
  request.master.channel->start_sending(
      coupling.send_channel - 1U,
      {.par_id = coupling.sent_par_id, .sending = true, .reserved = request.send_number != 0});
  return {};
}

}  // namespace kvx10::mc
