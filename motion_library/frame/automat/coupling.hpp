// What every block does that couples a slave to a master through the slave's cam automat: it claims
// the slave, brings the master's position to the slave's drive, registers the automat's status for
// cyclic reading, sends its program and becomes the owner when the drive has taken it, then watches
// that nobody has taken the slave from it. The block's own states call these steps in this order,
// each from one state, until the step has no obstacle:
//
//     constexpr CouplingKind coupling{.fb = FbId::CamIn, .claimable = cam_in_claimable,
//                                     .pending = McAxisState::CamCoupled};
//
//     constexpr CouplingBlockKind<> kind{.id = FbId::CamIn, .finished = State::Finished};
//
//     const CouplingInputs inputs{.master = fb.Master.get(), .slave = fb.Slave.get()};
//     Coupling engine{coupling, fb.Coupling, coupling_keys(fb), *stored_master(fb), axis, inputs};
//
//     case State::Claim: return engine.claim().value_or(go_to(State::Transfer));
//     case State::Transfer: return engine.transfer_master().value_or(go_to(State::Read));
//     case State::Read: return engine.read_status({state}).value_or(go_to(State::Program));
//     case State::Program:
//       return engine.send_program({.max_master_speed = speed}, [&](AutomatWriter& program) {
//         program.begin_program(coupling.fb, {0, 1}, AutFunctionMode::CamCoupling);
//         program.global(AxisPar::AutomatMaster, engine.master_on_slave());
//         ...
//       }).value_or(next_call(State::AwaitProgram));
//     case State::AwaitProgram: switch (engine.await_program()) { ... }
//     case State::Coupled: if (const auto obstacle = engine.watch()) return *obstacle; ...
//
// The engine keeps what it needs between calls in the block's `CouplingRecord`; the block's keys
// are the instance members that the skeleton gives back at every end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

#include "frame/automat/stop_coupling.hpp"
#include "frame/automat/writer.hpp"
#include "frame/block/block_kind.hpp"
#include "frame/block/checks.hpp"
#include "frame/block/ownership.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/dfb/shift_reset.hpp"
#include "frame/network/master_send.hpp"

namespace kvx10::mc {

/// Both axes unchanged and initialised, the slave's controller on and the slave homed.
inline constexpr Checks coupling_start_checks{Check::AxisUnchanged, Check::Initialised,
                                              Check::ControllerOn, Check::Homed};

/// How one type of coupling block uses the engine.
struct CouplingKind {
  FbId fb;
  /// The slave's states in which the block may claim it.
  std::span<const McAxisState> claimable;
  ErrorCode refused_claim = ErrorCode::MovementNotAllowed;
  /// The slave's state while the block couples it.
  McAxisState pending = McAxisState::CamCoupled;
  /// What `CheckFunctMulti` checks in each step.
  Checks transfer_checks = coupling_start_checks;
  Checks read_checks{Check::AxisUnchanged};
  Checks program_checks{Check::AxisUnchanged, Check::ControllerOn, Check::Homed};
  Checks watch_checks{Check::AxisUnchanged, Check::StillSending};
  /// The program list may hold drive function-block ParIDs (NC action 2560, else 512).
  bool library_list = true;
  /// The same for the list of a change of the running program.
  bool library_change = true;
  /// The block claims the slave before it programs the automat. Without, it programs the automat
  /// while another may command the slave, and takes the slave with a command of its own later.
  bool claims_first = true;
  /// A program that the drive refuses while the slave stands gives the slave back
  /// (`release_at_rest`), under the lock with which the engine sees the refusal.
  bool gives_back_refused = false;
};

/// The block's keys, its instance members `ListKey`, `MasterListKey`, `SendKey`, `ReceiveKey` and
/// `CyclicKey`.
struct CouplingKeys {
  std::uint8_t& list;
  std::uint8_t& master_list;
  std::uint8_t& send;
  std::uint8_t& receive;
  std::uint8_t& cyclic;
};

template <class Fb>
[[nodiscard]] CouplingKeys coupling_keys(Fb& fb) {
  return {fb.ListKey, fb.MasterListKey, fb.SendKey, fb.ReceiveKey, fb.CyclicKey};
}

/// The kind of a coupling block names the locks that the engine takes with these keys, so that the
/// skeleton gives them back on every way out; `Further` are the block's own.
template <class... Further>
using CouplingBlockKind =
    BlockKind<ListLock, MasterListLock, SendLock, ReceiveLock, CyclicLock, Further...>;

/// The block's inputs that must stay as they were at its start.
struct CouplingInputs {
  const KVX10AXIS_typ* master = nullptr;  ///< The `Master` input; null with a `MasterParID` alone.
  const KVX10AXIS_typ* slave = nullptr;
  ParId master_par_id{};  ///< The `MasterParID` that the block was started with.
  bool master_par_id_changed = false;
  std::uint8_t send_number = 0;  ///< The channel inputs of the transfer, 0 for any.
  std::uint8_t receive_number = 0;
  bool restarted = false;  ///< A new rising edge: the transfer starts afresh.
};

/// The inputs of a block that couples to the master it stored at its start.
template <class Fb>
[[nodiscard]] CouplingInputs coupling_inputs(const Fb& fb) {
  return {.master = fb.Master.get(),
          .slave = fb.Slave.get(),
          .master_par_id = fb.StoredMasterParID,
          .master_par_id_changed = fb.MasterParID != fb.StoredMasterParID};
}

/// The same, with the axes that the block found through its stored references: an input that still
/// holds the stored word stands for that axis's structure, since no two words stand for one
/// address, and is not decoded again.
template <class Fb>
[[nodiscard, gnu::always_inline]] inline CouplingInputs coupling_inputs(const Fb& fb,
                                                                        const McObj& master,
                                                                        const McObj& slave) {
  const auto input = [](AxisRef given, AxisRef stored, const McObj& axis) {
    return given == stored ? axis.app : given.get();
  };
  return {.master = input(fb.Master, stored_master_reference(fb), master),
          .slave = input(fb.Slave, stored_reference(fb), slave),
          .master_par_id = fb.StoredMasterParID,
          .master_par_id_changed = fb.MasterParID != fb.StoredMasterParID};
}

/// One cycle of a running coupling block: `Pass` runs with the master that the block stored at
/// its start, which must still be there. `further` go to `Pass` after the master.
template <class Pass, class Fb, class... Further>
[[nodiscard]] Step run_with_stored_master(Fb& fb, McObj& slave, Further&&... further) {
  McObj* master = stored_master(fb);
  if (master == nullptr) return fail(ErrorCode::AxisInvalid);
  return Pass{fb, slave, *master, std::forward<Further>(further)...}.run();
}

/// What a program list also tells the slave's axis object.
struct CouplingProgram {
  float max_master_speed = 0;  ///< [drive units/s of the master], for the coupling master record.
  bool movement = true;        ///< A stop that arrives first cancels the list.
  /// A change of the program that runs: the writer leaves out what the drive refuses then, as it
  /// does for an automat that the command blocks have started.
  bool online = false;
  /// A list of no more entries than this holds nothing that the drive needs: it is not sent,
  /// `send_program` answers `done()`, and the block owns the slave under its command at once,
  /// unless a stop or an error has come first.
  std::optional<std::size_t> needless_size;
  /// A new program ends a phase or offset shift of the slave first; a change of the running one
  /// leaves it to go on.
  bool ends_shift = true;
};

/// For a slave that has stopped in error while `own` coupled it: gives the slave back if `own`
/// still owns it, and fails with 29229.
[[nodiscard]] Step end_coupling_in_error_stop(McObj& slave, Command own);

/// The engine in one call of a block. `master` is the slave itself when the master is a ParID on
/// the slave's drive.
class Coupling {
 public:
  Coupling(const CouplingKind& kind, CouplingRecord& record, CouplingKeys keys, McObj& master,
           McObj& slave, const CouplingInputs& inputs)
      : kind_{kind},
        record_{record},
        keys_{keys},
        master_{master},
        slave_{slave},
        inputs_{inputs} {}

  /// Makes the block's command the slave's last one, with the kind's pending state, if the slave is
  /// in a claimable state; otherwise fails with the kind's refusal.
  [[nodiscard]] Obstacle claim();

  /// For a change of the block's running coupling: gives the block a new command number, which it
  /// owns again when the drive has taken the change (`await_program`). Aborted when the block no
  /// longer owns the slave.
  [[nodiscard]] Obstacle renew();
  /// The same for a change that may wait for the slave's list: a later call goes on with the
  /// command that the first has taken, which is still the slave's last while the coupling that it
  /// changes owns the slave under the one before.
  [[nodiscard]] Obstacle renew_once() {
    if (!owns_slave() && slave_.last == Command{kind_.fb, record_.command}) return {};
    return renew();
  }

  /// Makes the master's position, or the given ParID, available on the slave's drive. Afterwards
  /// `master_on_slave()` names it there.
  [[nodiscard]] Obstacle transfer_master();

  /// Registers the slave's automat status values for cyclic reading.
  [[nodiscard]] Obstacle read_status(std::initializer_list<CycReadEntry> entries);

  /// Sends a program: the entries that end a running phase or offset shift of the slave first, then
  /// what `fill` enters through the `AutomatWriter`. On acceptance the block is the automat's
  /// owner, and the slave's coupling master record names the master. `fill` may run in a call in
  /// which nothing is sent; it must then be ready to run again in the next.
  template <class Fill>
  [[nodiscard]] Obstacle send_program(const CouplingProgram& program, Fill&& fill) {
    if (const auto obstacle = check(kind_.program_checks)) return obstacle;
    if (kind_.claims_first) {
      if (const auto obstacle = check_command(slave_.last)) return obstacle;
    }
    ListTransaction list{slave_, keys_.list};
    if (!list || (program.ends_shift && !ResetPhaseAndOffsetShift(slave_, list))) return retry();
    AutomatWriter writer{slave_, list, write_options(program)};
    release_lock_first(writer);
    const std::size_t before = writer.size();
    fill(writer);
    if (program.needless_size && writer.size() - before <= *program.needless_size) {
      list.truncate(0);
      // The list's lock on the axis covers the ownership too.
      if (kind_.claims_first) {
        (void)take_ownership(slave_, Command{kind_.fb, record_.command}, kind_.pending);
      }
      return done();
    }
    return sent(list, writer, program, kind_.library_list) ? Obstacle{} : retry();
  }

  /// A change of the running program: what `fill` enters, with nothing of a shift's reset before
  /// it. When `fill` enters nothing, no list goes out: the block owns the slave under its command
  /// at once, unless a stop or an error has come first, and the answer is `unchanged`.
  template <class Fill>
  [[nodiscard]] Obstacle send_change(const CouplingProgram& program, Fill&& fill, Step unchanged) {
    if (const auto obstacle = check(kind_.program_checks)) return obstacle;
    if (const auto obstacle = check_command(slave_.last)) return obstacle;
    ListTransaction list{slave_, keys_.list};
    if (!list) return retry();
    AutomatWriter writer{slave_, list, write_options(program)};
    release_lock_first(writer);
    fill(writer);
    if (list.empty()) {
      // The list holds the slave's lock, under which the block becomes the owner.
      (void)take_ownership(slave_, Command{kind_.fb, record_.command}, kind_.pending);
      return unchanged;
    }
    return sent(list, writer, program, kind_.library_change) ? Obstacle{} : retry();
  }

  /// How the program stands. When it is done the block owns the slave, unless a stop or an error
  /// has come first. When it ends otherwise the automat counts as reset to nobody's program, so
  /// that the next program begins with the reset again, and a lock that it set is released in the
  /// next list (`release_lock`). A refused program may give the slave back (`gives_back_refused`).
  [[nodiscard]] Transfer await_program();

  /// While the slave is coupled: aborted when another command has taken it, failed in ErrorStop.
  [[nodiscard]] Obstacle watch();

  /// `CheckFunctMulti` on the block's axes and inputs. While the coupling runs a block answers a
  /// failure by stopping the coupling first.
  [[nodiscard]] Obstacle check(Checks checks) const { return check_inline(checks); }
  /// The same, inlined where it is called: the watch of a running coupling, which makes nearly all
  /// of a block's calls, names its few checks as a constant, and only those remain.
  [[nodiscard, gnu::always_inline]] Obstacle check_inline(Checks checks) const {
    return CheckFunctMulti(master_, slave_,
                           {.checks = checks,
                            .master_par_id_changed = inputs_.master_par_id_changed,
                            .master_input = inputs_.master,
                            .slave_input = inputs_.slave,
                            .send_index = record_.link.send_index});
  }
  /// The order of the states that set a coupling up: the checks first, then a new edge of
  /// `Execute`, which starts anew, so that a changed input is reported and not started with.
  [[nodiscard]] Obstacle check_then_edge(Checks checks, bool new_edge) const {
    if (const auto obstacle = check(checks)) return obstacle;
    if (new_edge) return restart();
    return {};
  }
  /// The other half of `watch`: aborted when another command has taken the slave, failed in
  /// ErrorStop.
  [[nodiscard]] Obstacle check_owner() const { return check_command(slave_.owner); }
  /// The same before the block owns the slave: its command is still the slave's last.
  [[nodiscard]] Obstacle check_announced() const { return check_command(slave_.last); }
  /// The other order, in which a coupling that owns the slave watches it: aborted when another
  /// command has taken the slave, whatever state that has left it in; else in ErrorStop the
  /// coupling ends with 29229 and gives the slave up.
  [[nodiscard]] Obstacle watch_owner() const {
    if (!owns_slave()) return aborted(slave_.owner.fb);
    if (slave_.state == McAxisState::ErrorStop) return end_owned_in_error_stop();
    return {};
  }
  /// The ErrorStop of `watch_owner`, decided again under the slave's lock: a command that has
  /// taken the slave since the owner was read still aborts the coupling, and keeps the slave.
  [[nodiscard]] Step end_owned_in_error_stop() const;
  /// Whether a new edge of `Execute` restarts a coupling that is in its ratio or its cam, before
  /// `watch_owner`: it does also when another command has just taken the slave, so that the new
  /// start is not held up by an abort. A slave in ErrorStop that the block still owns is the
  /// exception: the new start could not claim it and would leave it to a coupling that has
  /// ended, so `watch_owner` gives it up first and the block fails with 29229.
  [[nodiscard]] bool restarts(bool new_edge) const {
    return new_edge && !(slave_.state == McAxisState::ErrorStop && owns_slave());
  }
  /// For a slave that has stopped in error: the coupling has ended with 29229, and the slave is no
  /// longer the block's.
  [[nodiscard]] Step end_in_error_stop() const {
    return end_coupling_in_error_stop(slave_, {kind_.fb, record_.command});
  }

  /// Whether the cyclic status values show the drive after the last list.
  [[nodiscard]] bool status_is_fresh();

  /// After a failed list that set the online-change lock: sends the lock's release alone and waits
  /// for it. No obstacle when there is nothing to release.
  [[nodiscard]] Obstacle release_lock();

  /// `StopCoupling` for the block's own coupling; a lock that a failed list left set is released
  /// in the same list. Set `CouplingRecord::halt` to `{}` when the stop begins.
  /// With `refusal_fails` FALSE a refused stop list still waits for the slave; `halt.list` then
  /// tells the refusal.
  [[nodiscard]] Obstacle halt(std::optional<float> deceleration = std::nullopt,
                              std::span<const HaltEntry> further = {}, bool to_standstill = true,
                              bool refusal_fails = true) {
    return StopCoupling({.fb = kind_.fb,
                         .slave = slave_,
                         .list_key = keys_.list,
                         .command = record_.command,
                         .deceleration = deceleration,
                         .further = further,
                         .lock_left_set = &record_.lock_left_set,
                         .to_standstill = to_standstill,
                         .refusal_fails = refusal_fails},
                        record_.halt);
  }

  [[nodiscard]] ParId master_on_slave() const { return record_.master_on_slave; }
  [[nodiscard]] std::uint8_t command() const { return record_.command; }
  [[nodiscard]] bool owns_slave() const {
    return slave_.owner == Command{kind_.fb, record_.command};
  }

 private:
  [[nodiscard]] Obstacle check_command(Command current) const {
    if (slave_.state == McAxisState::ErrorStop) {
      return fail(ErrorCode::SynchronizedMovementNotPossible);
    }
    if (current != Command{kind_.fb, record_.command}) return aborted(current.fb);
    return {};
  }
  [[nodiscard]] AutWriteOptions write_options(const CouplingProgram& program) const;
  [[nodiscard]] std::optional<std::uint8_t> announced() const {
    return kind_.claims_first ? std::optional{record_.command} : std::nullopt;
  }
  void release_lock_first(AutomatWriter& writer);
  [[nodiscard]] bool sent(ListTransaction& list, const AutomatWriter& writer,
                          const CouplingProgram& program, bool library);

  const CouplingKind& kind_;
  CouplingRecord& record_;
  CouplingKeys keys_;
  McObj& master_;
  McObj& slave_;
  CouplingInputs inputs_;
};

}  // namespace kvx10::mc
