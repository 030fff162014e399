// What every function block does alike, so that a block's file holds only its own states.
//
//     constexpr BlockKind<ListLock> kind{.id = FbId::Example, .finished = State::Finished};
//
//     Step pass(MC_QX_Example_typ& fb, McObj& axis) {
//       switch (State{fb.State}) {
//         case State::Idle: return start(fb, axis);
//         case State::Send: return send(fb, axis);
//         default: return idle();
//       }
//     }
//
//     void MC_QX_Example(MC_QX_Example_typ* fb) {
//       if (is_awake(fb)) run_block(*fb, kind, pass);
//     }
//
// The skeleton finds an instance's members by their names and does without those that are missing:
//
//   Execute or Enable, LastExecute   Start the block and remember that they did.
//   StartRequest                     An edge that the block has put aside; it starts it too.
//   Axis or Slave, with Stored…      Checked and stored at the start.
//   StoredMaster                     Its network is watched too.
//   State, InternalErrorID           Set from the `Step` that a state answers.
//   Busy, Error, ErrorID             Follow from that step.
//   Done, Valid, Active              Cleared before the states run, which may then set them. Each
//                                    also shows its …Latch, which is cleared when the block ends.
//   CommandAborted                   Shows AbortedLatch.
//
// The locks that the instance may hold are named by its kind (block_kind.hpp, held_locks.hpp); the
// skeleton gives each of them back when the block ends or starts afresh, whichever way that
// happens. An instance whose `…Key` and `…Latch` members do not fit its kind does not compile.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "frame/block/block_kind.hpp"
#include "frame/block/checks.hpp"
#include "frame/block/members.hpp"
#include "frame/block/step.hpp"
#include "frame/block/trace.hpp"
#include "frame/library.hpp"

namespace kvx10::mc {

namespace skeleton {

// `end` and `write_event` run once in a block's life; kept out of line, they leave the path of a
// busy block's every call short. They take the kind by value, so that a kind made in the call, as
// the movement blocks make theirs, need not be laid out in memory for them.

template <class Fb, class Kind>
[[gnu::noinline]] void write_event(const Fb& fb, Kind kind, Step step) {
  const McObj* axis = stored_axis(fb);
  const McList* list = the_library.p_mc_list;
  const FbId by = step.by == FbId::None && axis != nullptr ? axis->owner.fb : step.by;
  if (step.is_failure()) {
    const std::uint16_t owner = kind.traces_owner ? to_underlying(by) : 0;
    writeNetTraceInfo(list, kind.id, TraceInfo::BlockError, axis, to_underlying(step.error), owner);
  } else if (step.is_abort()) {
    writeNetTraceInfo(list, kind.id, TraceInfo::BlockAborted, axis, to_underlying(by));
  } else {
    writeNetTraceInfo(list, kind.id, TraceInfo::BlockStarted, axis);
  }
}

template <class Fb, class Kind>
void enter(Fb& fb, const Kind& kind, StateNumber state) {
  if (state.value == to_underlying(CommonState::None)) return;
  fb.State = static_cast<decltype(fb.State)>(state.value);
  if (!is_in(fb, CommonState::Idle)) return;
  release_locks(fb, kind);
  clear_latches(fb);
  if constexpr (requires { fb.AbortedLatch; }) fb.AbortedLatch = false;
  error_of(fb) = ErrorCode::None;
}

/// Ends the block's work with `Done`, `CommandAborted` or `Error`.
template <class Fb, class Kind>
[[gnu::noinline]] void end(Fb& fb, Kind kind, Step step) {
  release_locks(fb, kind);
  clear_latches(fb);
  clear_outputs(fb);
  if (step.is_failure()) {
    error_of(fb) = step.error;
    enter(fb, kind, step.state);
  } else if (step.is_abort()) {
    if constexpr (requires { fb.AbortedLatch; }) fb.AbortedLatch = true;
    enter(fb, kind, kind.aborted);
  } else {
    if constexpr (requires { fb.DoneLatch; }) fb.DoneLatch = true;
    enter(fb, kind, kind.finished);
  }
}

template <class Fb, class Kind>
[[gnu::always_inline]] inline void take(Fb& fb, const Kind& kind, Step step) {
  if (step.is_end()) [[unlikely]] {
    end(fb, kind, step);
  } else {
    enter(fb, kind, step.state);
  }
  if (step.has_event) [[unlikely]] {
    write_event(fb, kind, step);
  }
}

template <class Fb, class Kind>
void show_outputs(Fb& fb, const Kind& kind, bool busy) {
  fb.ErrorID = error_of(fb);
  fb.Error = fb.ErrorID != ErrorCode::None;
  fb.Busy = busy && !fb.Error;
  if constexpr (requires { fb.ErrorLatch; }) fb.ErrorLatch = fb.Error;
  if constexpr (requires { fb.BusyLatch; }) fb.BusyLatch = fb.Busy;
  if constexpr (requires { fb.CommandAborted; }) fb.CommandAborted = fb.AbortedLatch;
  if constexpr (requires { fb.ValidLatch; }) fb.Valid |= fb.ValidLatch;
  if constexpr (requires { fb.ActiveLatch; }) fb.Active |= fb.ActiveLatch;
  if constexpr (requires { fb.DoneLatch; }) {
    fb.Done |= fb.DoneLatch;
  } else if constexpr (requires { fb.Done; }) {
    fb.Done |= is_in(fb, kind.finished) && !was_aborted(fb);
  }
}

template <class Fb>
[[nodiscard, gnu::always_inline]] inline bool has_lost_network(const Fb& fb) {
  bool at_work = fb.Busy;
  if constexpr (requires { fb.Active; }) at_work |= fb.Active;
  const auto lost = [](AxisRef stored) {
    const KVX10AXIS_typ* app = stored.get();
    return app != nullptr && app->network.initialised == 0 && !checkNWStatus(the_library.find(app));
  };
  if (!at_work) return false;
  if (lost(stored_reference(fb))) return true;
  // A null reference would still cost a look into the address table.
  if constexpr (requires { fb.StoredMaster; }) return lost(fb.StoredMaster);
  return false;
}

/// Whether a call of the block may be one that only goes on watching in `watching`: a working
/// state that the block is in, with its start input and its axis as they were.
template <class Fb, class Kind>
[[nodiscard, gnu::always_inline]] inline bool may_keep_watching(const Fb& fb, const Kind& kind,
                                                                StateNumber watching) {
  const bool is_working_state = watching.value != to_underlying(CommonState::Idle) &&
                                watching.value != to_underlying(CommonState::Failed) &&
                                watching.value != kind.finished.value &&
                                watching.value != kind.aborted.value;
  return is_working_state && is_in(fb, watching) && start_input(fb) && !axis_changed(fb);
}

/// The axis of `structure` while its drive is on the network; null for anything else.
[[nodiscard, gnu::always_inline]] inline McObj* on_network(const KVX10AXIS_typ* structure) {
  McObj* axis = the_library.find(structure);
  return axis != nullptr && structure->network.initialised != 0 ? axis : nullptr;
}

/// A pass of a block that is not in an end state, from its start input to its own states.
template <class Fb, class Kind, class Pass>
[[gnu::always_inline]] inline Step work(Fb& fb, const Kind& kind, Pass& pass) {
  const bool starts = is_in(fb, CommonState::Idle);
  if (starts ? !take_start(fb) : kind.ends_with_enable && !start_input(fb)) return idle();
  if constexpr (std::is_invocable_v<Pass, Fb&>) {
    return pass(fb);
  } else {
    if (const auto obstacle = starts ? accept_axis(fb) : std::nullopt) return *obstacle;
    if (kind.watches_axis && axis_changed(fb)) return fail(ErrorCode::AxisChanged);
    McObj* axis = stored_axis(fb);
    if (axis == nullptr) [[unlikely]] {
      return fail(axisValid(the_library, stored_reference(fb).get()));
    }
    if (const auto obstacle = starts && kind.awaits_init ? initDone(*axis) : std::nullopt) {
      return *obstacle;
    }
    return pass(fb, *axis);
  }
}

}  // namespace skeleton

/// Holds `Done`, `CommandAborted` or `Error` until the start input falls or rises anew.
template <class Fb, class Kind>
Step hold_result(const Fb& fb, const Kind& kind) {
  const bool may_restart = kind.edge_ends_error || !is_in(fb, CommonState::Failed);
  if (may_restart && is_new_edge(fb)) return restart();
  return start_input(fb) ? rest() : idle();
}

/// One call of a block that handles every state by itself, the idle and the end states too. Most
/// use `run_block`. `pass(fb)` runs the current state. If the block has ended in this call, with
/// `done()`, `aborted()` or an error, that step is returned.
///
/// Inlined into the block's call, with the block's kind, so that what does not concern the block
/// falls away and a call that only watches passes straight through.
template <class Fb, class... Kept, class Pass>
  requires FitsKindOf<Fb, Kept...>
[[gnu::always_inline]] inline std::optional<Step> run_states(Fb& fb, const BlockKind<Kept...>& kind,
                                                             Pass pass) {
  constexpr Step network_lost = fail(ErrorCode::CommunicationLost);
  if constexpr (requires { fb.LastExecute; }) fb.LastExecute &= start_input(fb);
  const bool lost_before = kind.network == NetworkCheck::Before && skeleton::has_lost_network(fb);
  if (lost_before) skeleton::take(fb, kind, network_lost);

  skeleton::clear_outputs(fb);
  Step step;
  unsigned passes_left = kind.passes;
  do {
    step = pass(fb);
    skeleton::take(fb, kind, step);
  } while (step.kind == Step::Kind::GoTo && --passes_left != 0);
  skeleton::show_outputs(fb, kind, step.is_busy());

  const bool lost_after = kind.network == NetworkCheck::After && skeleton::has_lost_network(fb);
  if (lost_after) {
    skeleton::take(fb, kind, network_lost);
    skeleton::show_outputs(fb, kind, false);
  }
  if (lost_before || lost_after) return network_lost;
  return step.is_end() ? std::optional{step} : std::nullopt;
}

/// The call of a block that only goes on watching its axis, as most calls of a reader or of an
/// enabled `MC_Power` are: the block is in its working state `watching`, its start input holds, its
/// `Axis` is the stored one, the stored handle leads to an axis whose drive is on the network, and
/// `watch(fb, axis, structure)` answers that the state keeps itself, having done what the state's
/// pass does when it answers `stay()`. The outputs then follow as after `stay()`, and the call is
/// made. The handle is decoded and looked up once for all of it.
///
/// Any other call answers false, and the block makes it in full with `run_states` or `run_block`.
/// A `watch` that answers false writes nothing; the outputs that the skeleton clears before the
/// states may have been cleared by then, which the full call does before it reads them, but for the
/// network watch, which finds the network up either way.
template <class Fb, class... Kept, class Watch>
  requires(FitsKindOf<Fb, Kept...> && !requires(Fb fb) { fb.StoredMaster; })
[[nodiscard, gnu::always_inline]] inline bool keeps_watching(Fb& fb, const BlockKind<Kept...>& kind,
                                                             StateNumber watching, Watch watch) {
  if (!skeleton::may_keep_watching(fb, kind, watching)) return false;
  const KVX10AXIS_typ* structure = stored_reference(fb).get();
  McObj* axis = skeleton::on_network(structure);
  if (axis == nullptr) return false;
  skeleton::clear_outputs(fb);
  if (!watch(fb, *axis, *structure)) return false;
  skeleton::show_outputs(fb, kind, stay().is_busy());
  return true;
}

/// The same for a block that couples its axis to the master that it has stored: the master is
/// looked up once as well, its drive must be on the network too, and `watch(fb, axis, master)`.
template <class Fb, class... Kept, class Watch>
  requires(FitsKindOf<Fb, Kept...> && requires(Fb fb) { fb.StoredMaster; })
[[nodiscard, gnu::always_inline]] inline bool keeps_watching(Fb& fb, const BlockKind<Kept...>& kind,
                                                             StateNumber watching, Watch watch) {
  if (!skeleton::may_keep_watching(fb, kind, watching)) return false;
  McObj* axis = skeleton::on_network(stored_reference(fb).get());
  McObj* master = axis != nullptr ? skeleton::on_network(fb.StoredMaster.get()) : nullptr;
  if (master == nullptr) return false;
  skeleton::clear_outputs(fb);
  if (!watch(fb, *axis, *master)) return false;
  skeleton::show_outputs(fb, kind, stay().is_busy());
  return true;
}

/// One call of a block. `pass(fb, axis)` runs the current state, with the stored axis. It sees the
/// idle state only when the block starts, with the axis accepted, and never the end states. A block
/// that has no axis, or looks after it by itself, takes `pass(fb)`.
template <class Fb, class... Kept, class Pass>
  requires FitsKindOf<Fb, Kept...>
std::optional<Step> run_block(Fb& fb, const BlockKind<Kept...>& kind, Pass pass) {
  return run_states(fb, kind, [&] [[gnu::always_inline]] (Fb&) {
    const bool has_ended =
        is_in(fb, CommonState::Failed) || is_in(fb, kind.finished) || is_in(fb, kind.aborted);
    return has_ended ? hold_result(fb, kind) : skeleton::work(fb, kind, pass);
  });
}

}  // namespace kvx10::mc
