/*
 * Connects a master's value to a slave by driving two requests, sending and receiving, through
 * repeated calls. Each call builds a new `Connection`, so progress lives outside it: a held
 * channel lock means that this side's request is under way, and the axis's `coupling` record holds
 * the channel numbers chosen for it. `advance` resumes or begins both sides, and the tables of
 * channels and entries are updated when the drives have confirmed. Locks are kept over calls only
 * while there is something to wait for.
 */
#include "frame/network/master_send.hpp"

#include "frame/network/choice.hpp"
#include "frame/network/send_side.hpp"
#include "frame/transfer/list_transaction.hpp"
#include "frame/transfer/nc_action.hpp"

namespace kvx10::mc {
namespace {

/// What a drive does with a received value unless it is told otherwise.
constexpr std::uint8_t linear_interpolation = 1;

/// One call of `MasterSendInit`. The requests to the two drives run side by side.
class Connection {
 public:
  Connection(const MasterSendRecord& request, MasterLink& link)
      : request_{request}, master_{request.master}, slave_{request.slave}, link_{link} {}

  Obstacle advance() {
    if (is_sending_under_way()) {
      link_.send_index = master_.coupling.send_channel - 1;
    } else if (is_receiving_under_way()) {
      // The master's side may have finished and given its locks back by now, so the send index is
      // recovered from the slave's request. Numbers in `coupling` count from 1, indices from 0.
      link_.send_index = slave_->coupling.send_channel - 1;
    } else if (const auto obstacle = begin(); obstacle || link_.same_channel) {
      return obstacle;
    }
    // The master's side is seen through even while the slave's cannot begin: two axes that wait
    // for each other's lists would otherwise hold their own for ever.
    const Obstacle slave_side = slave_ != nullptr ? begin_receiving() : std::nullopt;
    // A final obstacle on the slave's side ends the work at once. One that only waits is held back
    // until the master's side has been looked after.
    if (slave_side && !slave_side->is_waiting()) return slave_side;
    if (const auto obstacle = finish_sending()) return obstacle;
    return slave_side ? slave_side : finish_receiving();
  }

  void release() {
    release_master();
    release_slave();
  }

 private:
  [[nodiscard]] bool is_sending_under_way() const {
    return request_.send_keys && send_lock_of(master_).is_held_with(request_.send_keys->channels);
  }

  [[nodiscard]] bool is_receiving_under_way() const {
    return slave_ != nullptr &&
           receive_lock_of(*slave_).is_held_with(request_.receive_keys->channels);
  }

  void release_master() {
    if (!request_.send_keys) return;
    unlockMcObjParArray(master_, request_.send_keys->list);
    unlockPositionSend(master_, request_.send_keys->channels);
  }

  void release_slave() {
    if (slave_ == nullptr) return;
    unlockMcObjParArray(*slave_, request_.receive_keys->list);
    unlockPositionReceive(*slave_, request_.receive_keys->channels);
  }

  // The channel's present ParID is looked up only when the caller has no send keys, that is, when
  // the master is expected to send already. With keys, an unset ParID means the master position.
  [[nodiscard]] ParId par_id() const {
    if (request_.par_id != ParId::None) return request_.par_id;
    const unsigned number = request_.send_number;
    if (!request_.send_keys && number >= 1 && number <= send_channel_count) {
      return send_channels_of(master_)[number - 1].par_id;
    }
    return master_.par_id(AxisPar::MasterPosition);
  }

  // Reached only while neither side holds its channel lock, which is why a restart or release
  // takes effect here and not once a request is running. A restart takes precedence over a
  // release.
  Obstacle begin() {
    link_ = {};
    if (request_.restarted) return restart();
    if (request_.released) return idle();
    // Two axes on one drive channel need no transfer over the network. The link is complete at
    // once, and `advance` returns before it touches the slave's side.
    if (slave_ != nullptr && on_same_channel(master_, *slave_)) {
      link_ = {.same_channel = true, .slave_par_id = par_id()};
      return {};
    }
    // The later conversions to an index rely on this check: a receive number of 5 becomes index 4,
    // and a larger one would leave the table.
    if (request_.send_number > send_channel_count ||
        request_.receive_number > receive_entry_count) {
      return fail(ErrorCode::InvalidInput);
    }
    return request_.send_keys ? begin_sending() : find_sending();
  }

  Obstacle find_sending() {
    const unsigned number =
        request_.send_number != 0 ? request_.send_number : FindMasterSendChannel(master_, par_id());
    if (number == 0) return fail(ErrorCode::InvalidInput);
    link_.send_index = static_cast<std::uint8_t>(number - 1);
    return {};
  }

  Obstacle begin_sending() {
    if (!lockPositionSend(master_, request_.send_keys->channels)) return retry();
    SendStart start;
    const auto begin = master_.channel->on_can() ? begin_can_send : begin_send;
    const Obstacle obstacle = begin(request_, par_id(), start);
    link_.send_index = start.index;
    // Nothing was started, either because the channel sends already or because an obstacle came
    // up. Keeping the lock would make the next call take this for a running request.
    if (!start.started) release_master();
    return obstacle;
  }

  Obstacle finish_sending() {
    if (!is_sending_under_way()) return {};
    const auto await = master_.channel->on_can() ? await_can_send : await_send;
    const Obstacle obstacle = await(request_);
    if (!obstacle) release_master();
    return obstacle;
  }

  // Needs a slave. It is asked only before receiving is requested; a slave on CAN never gets this
  // far.
  [[nodiscard]] Obstacle check_command() const {
    if (!request_.command) return {};
    if (slave_->state == McAxisState::ErrorStop) {
      return fail(ErrorCode::SynchronizedMovementNotPossible);
    }
    if (slave_->last != Command{request_.fb, *request_.command}) return aborted(slave_->last.fb);
    return {};
  }

  void receive_in(std::uint8_t index) {
    link_.receive_index = index;
    link_.slave_par_id = receive_par_ids[index].position;
  }

  ErrorCode choose_receive_entry() {
    const ReceiveEntries& entries = slave_->channel->receive_entries;
    const auto is_ours = [&](const ReceiveEntry& entry) {
      return entry.master == &master_ && entry.par_id == par_id();
    };
    // An entry named by number is refused only if it is receiving something else. Its own value or
    // an idle entry is fine.
    if (request_.receive_number != 0) {
      receive_in(request_.receive_number - 1);
      const ReceiveEntry& named = entries[link_.receive_index];
      return named.receiving && !is_ours(named) ? ErrorCode::SlaveChannelInUse : ErrorCode::None;
    }
    // In order of preference: share an entry that already receives this value, reuse an idle one
    // that last held it, take any idle one. Entries fixed by an explicit number are not shared, so
    // the same value may occupy two entries.
    const auto best = best_of(
        entries, [&](const ReceiveEntry& e) { return e.receiving && !e.fixed && is_ours(e); },
        [&](const ReceiveEntry& e) { return !e.receiving && is_ours(e); },
        [](const ReceiveEntry& e) { return !e.receiving; });
    receive_in(best.value_or(0));
    return best ? ErrorCode::None : ErrorCode::NoReceiveChannelLeft;
  }

  bool request_receiving() {
    if (!take_list(*slave_, request_.receive_keys->list)) return false;
    // The record is filled only once the list lock is held, because `finish_receiving` reads its
    // outcome from the same record in later calls.
    slave_->coupling = {.sender = master_.app,
                        .send_channel = static_cast<std::uint8_t>(link_.send_index + 1),
                        .receive_channel = static_cast<std::uint8_t>(link_.receive_index + 1),
                        .interpolation_mode = request_.interpolation_mode.value_or(
                            CouplingRequest::keep_interpolation_mode)};
    return send_action(*slave_, actions::couple_receive, &slave_->coupling, request_.fb);
  }

  Obstacle begin_receiving() {
    if (is_receiving_under_way()) {
      receive_in(slave_->coupling.receive_channel - 1);
      return {};
    }
    if (slave_->channel->on_can()) {  // It hears all that is sent on its network.
      receive_in(link_.send_index);
      return {};
    }
    if (const auto obstacle = check_command()) return obstacle;
    if (!lockPositionReceive(*slave_, request_.receive_keys->channels)) return retry();
    if (const auto obstacle = fail_on(choose_receive_entry())) {
      if (is_sending_under_way()) send_channels_of(master_)[link_.send_index].par_id = ParId::None;
      return obstacle;
    }
    const bool receives_already = slave_->channel->receive_entries[link_.receive_index].receiving;
    // After a successful request the locks stay held, and `finish_receiving` waits for the drive.
    // In the other cases they go back at once: the entry is shared as it is, or the whole attempt
    // is repeated.
    if (!receives_already && request_receiving()) return {};
    release_slave();
    return receives_already ? Obstacle{} : retry();
  }

  Obstacle finish_receiving() {
    // Without the lock there is nothing to confirm: the slave is on CAN, or its entry was
    // receiving already.
    if (!is_receiving_under_way()) return {};
    if (slave_->coupling.error) return fail(ErrorCode::DriveError);
    if (!slave_->coupling.done) return stay();
    // The entry counts as receiving only from here on. If no interpolation mode was given, the
    // drive was told to keep its own, and the table notes 1.
    slave_->channel->receive_entries[link_.receive_index] = {
        .par_id = par_id(),
        .master = &master_,
        .receiving = true,
        .fixed = request_.receive_number != 0,
        .interpolation_mode = request_.interpolation_mode.value_or(linear_interpolation)};
    return {};
  }

  const MasterSendRecord& request_;
  McObj& master_;
  McObj* slave_;
  MasterLink& link_;
};

}  // namespace

Obstacle MasterSendInit(const MasterSendRecord& request, MasterLink& link) {
  Connection connection{request, link};
  const Obstacle obstacle = connection.advance();
  // Both sides are released on success and on a final obstacle alike; a waiting one keeps the
  // locks, by which the next call finds its place.
  if (!obstacle || !obstacle->is_waiting()) connection.release();
  return obstacle;
}

std::uint8_t FindMasterSendChannel(const McObj& axis, ParId par_id) {
  const auto index = best_of(send_channels_of(axis), [&](const SendChannel& channel) {
    // On CAN the table belongs to the whole network, so another axis sending the same ParID must
    // not match. Elsewhere any sender on the drive channel will do.
    return channel.sending && channel.par_id == par_id &&
           (!axis.channel->on_can() || channel.owner == &axis);
  });
  // Index 2 gives channel number 3, which leaves 0 free to mean none.
  return index ? *index + 1 : 0;
}

}  // namespace kvx10::mc
