/*
 * Implements the steps of a coupling that change the slave's ownership or its program lists.
 * Commands are the thread through them: claim and renew announce one, await_program turns it into
 * ownership if it is still the slave's last, and watch compares it with the owner. The
 * CouplingRecord carries the results from call to call. Its flags lock_in_flight and lock_left_set
 * follow the online-change lock from the list that sets it, through a failure, to the list that
 * opens it.
 */
#include "frame/automat/coupling.hpp"

#include <algorithm>

#include "frame/automat/master.hpp"
#include "frame/block/ownership.hpp"
#include "frame/cyclic/slots.hpp"

namespace kvx10::mc {

Obstacle Coupling::claim() {
  const McObjLock lock{slave_};
  if (!lock) return retry();
  // The state is tested under the same lock as the announcement, so no other holder of the lock
  // can change it in between.
  if (std::ranges::find(kind_.claimable, slave_.state) == kind_.claimable.end()) {
    return fail(kind_.refused_claim);
  }
  // Assigning the whole record also resets the link, the flags and the halt data that an earlier
  // coupling left there.
  record_ = {.command = announce_command(slave_, kind_.fb, kind_.pending)};
  return {};
}

Obstacle Coupling::renew() {
  const McObjLock lock{slave_};
  if (!lock) return retry();
  // Compared with the owner and not with the last command, because only a coupling that still
  // holds the slave may be changed.
  if (const auto obstacle = check_command(slave_.owner)) return obstacle;
  // Replaces only the command, since the link and the master's ParID stay in use. If the owner
  // holds number 5 and the new command is 6, owns_slave() is false until the change is done and 6
  // takes over.
  record_.command = announce_command(slave_, kind_.fb);
  return {};
}

Obstacle Coupling::transfer_master() {
  if (const auto obstacle = check(kind_.transfer_checks)) return obstacle;
  const MasterSendRecord request{.fb = kind_.fb,
                                 .master = master_,
                                 .send_keys = SendKeys{keys_.master_list, keys_.send},
                                 .slave = &slave_,
                                 .receive_keys = ReceiveKeys{keys_.list, keys_.receive},
                                 .par_id = inputs_.master_par_id,
                                 .send_number = inputs_.send_number,
                                 .receive_number = inputs_.receive_number,
                                 .restarted = inputs_.restarted,
                                 .command = announced(),
                                 .movement = kind_.claims_first};
  if (const auto obstacle = MasterSendInit(request, record_.link)) return obstacle;
  // Has to follow a finished MasterSendInit, which fills the link that this lookup reads.
  record_.master_on_slave =
      master_par_id_on_slave(master_, slave_, inputs_.master_par_id, record_.link);
  return {};
}

Obstacle Coupling::read_status(std::initializer_list<CycReadEntry> entries) {
  if (const auto obstacle = check(kind_.read_checks)) return obstacle;
  const CycInitRecord request{.fb = kind_.fb,
                              .cyclic_key = keys_.cyclic,
                              .list_key = keys_.list,
                              .restarted = inputs_.restarted,
                              .command = announced()};
  return CyclicReadInit(slave_, request, entries);
}

AutWriteOptions Coupling::write_options(const CouplingProgram& program) const {
  // An automat that already runs counts as running even if the program is not marked online.
  return {.running = program.online || slave_.state == McAxisState::AutomatRunning,
          .on_can = slave_.channel->on_can()};
}

void Coupling::release_lock_first(AutomatWriter& writer) {
  // Called before the block's own entries are written, so the lock that a failed list left set is
  // opened ahead of them.
  if (!record_.lock_left_set) return;
  writer.online_lock(AutLock::Open);
}

bool Coupling::sent(ListTransaction& list, const AutomatWriter& writer,
                    const CouplingProgram& program, bool library) {
  // A refusal leaves the record and the slave as they were, and the callers answer it with a
  // retry.
  if (!list.send(kind_.fb, {.movement = program.movement, .library = library})) {
    return false;
  }
  // Only now does the record speak for this coupling: a start that was refused before leaves the
  // running coupling's record to the blocks that read it.
  record_.lock_left_set = false;
  // Remembered until the list ends, because only a failure turns it into lock_left_set.
  record_.lock_in_flight = writer.sets_lock();
  slave_.automat_owner = kind_.fb;
  if (kind_.claims_first) slave_.pending_state = kind_.pending;
  slave_.coupling_master = {.axis = &master_,
                            .given = inputs_.master_par_id,
                            .max_master_speed = program.max_master_speed,
                            .last_written = record_.master_on_slave};
  return true;
}

Transfer Coupling::await_program() {
  const McObjLock lock{slave_};  // For the ownership, which nobody may change meanwhile.
  // Without the lock the list is not polled, so its result is not lost and a later call picks it
  // up.
  if (!lock) return Transfer::Running;
  const Transfer result = poll_list(slave_, keys_.list);
  switch (result) {
    case Transfer::Running: break;
    case Transfer::Done:
      // A stop or another command announced meanwhile has replaced the last command; the block
      // then does not become owner, though the result is still Done.
      if (kind_.claims_first && slave_.last == Command{kind_.fb, record_.command}) {
        (void)take_ownership(slave_, slave_.last, kind_.pending);
      }
      // Status values read before this moment may still show the former program, so
      // status_is_fresh() holds them back until the channel has passed this mark.
      record_.fresh_from = fresh_from_now(*slave_.channel);
      record_.awaits_fresh = true;
      break;
    default:
      // The drive may still hold its former program, or a part of this one: whoever programs it
      // next begins with the reset, and the command blocks do not start it.
      slave_.automat_owner = FbId::ResetAutPar;
      // If the failed list was to set the lock, it counts as left set: lock_in_flight true becomes
      // lock_left_set true, and the next list opens it first.
      record_.lock_left_set = record_.lock_in_flight;
      // The NC manager has restored the movement that the list found: none, or one that runs on.
      if (result == Transfer::Failed && kind_.gives_back_refused && !slave_.is_moving()) {
        release_at_rest(slave_, kind_.pending);
      }
      break;
  }
  if (result != Transfer::Running) record_.lock_in_flight = false;
  return result;
}

Obstacle Coupling::watch() {
  if (const auto obstacle = check(kind_.watch_checks)) return obstacle;
  return check_owner();
}

Step end_coupling_in_error_stop(McObj& slave, Command own) {
  const McObjLock lock{slave};
  if (!lock) return retry();
  // If another command owns the slave by now, it keeps it; the error is reported either way.
  if (slave.owner == own) release_axis(slave);
  return fail(ErrorCode::SynchronizedMovementNotPossible);
}

Step Coupling::end_owned_in_error_stop() const {
  const McObjLock lock{slave_};
  if (!lock) return retry();
  // Unlike end_coupling_in_error_stop, a lost ownership is reported here as an abort by the new
  // owner, not as an error.
  if (!owns_slave()) return aborted(slave_.owner.fb);
  release_axis(slave_);
  return fail(ErrorCode::SynchronizedMovementNotPossible);
}

bool Coupling::status_is_fresh() {
  // Once the values are fresh the flag stays cleared, and the channel is not asked again until the
  // next program is done.
  if (record_.awaits_fresh && is_fresh(*slave_.channel, record_.fresh_from)) {
    record_.awaits_fresh = false;
  }
  return !record_.awaits_fresh;
}

Obstacle Coupling::release_lock() {
  // Spans several calls: one sends the list and answers stay(), and later ones find the key still
  // holding the list's lock and poll. Testing lock_left_set first would not tell these apart, as
  // it remains set until the list has ended.
  if (slave_.list.lock.is_held_with(keys_.list)) {  // The release is under way.
    const Transfer result = poll_list(slave_, keys_.list);
    if (result == Transfer::Running) return stay();
    // A drive that refuses even the release keeps the block from reporting its error no longer.
    record_.lock_left_set = false;
    return {};
  }
  if (!record_.lock_left_set) return {};
  ListTransaction list{slave_, keys_.list};
  if (!list) return retry();
  AutomatWriter writer{slave_, list};
  writer.online_lock(AutLock::Open);
  // Accepted or not, the block has to come back: stay() leads to the poll above, retry() to a new
  // list.
  return list.send(kind_.fb) ? stay() : retry();
}

}  // namespace kvx10::mc
