// The state machine of the blocks that take the whole torque limiter, `MC_QX_LimitLoad` and
// `MC_QX_LimitLoadCam`. A block supplies what it sends through `Traits`:
//
//   Idle, Send, AwaitList, ReadStatus, Limiting ⇄ Send (updates), then Release, AwaitList
//
// `NextState` says where a list leads. Once the limiter is the block's, an error waits in
// `PendingErrorID` until the release has put the defaults back.
#pragma once

#include "frame/cyclic/slot_setup.hpp"
#include "frame/movement/torque_drive.hpp"
#include "single_axis/load/limiter.hpp"

namespace kvx10::mc::maker_limiter {

// `Failed` serves only as a value of `NextState`: `list_done` turns it into the waiting error, and
// no step goes to it as a state.
enum class State : std::uint8_t {
  Idle = 0,
  Send = 1,
  AwaitList = 2,
  ReadStatus = 6,
  Limiting = 15,
  Release = 18,
  Failed = 255,
};

/// The first byte of the limiter's status: one of its limits holds the torque back.
constexpr std::uint16_t limiter_holds_any = 0x00FF;

// `start` alone sets `ReadStatus` as the destination and updates set `Limiting`, so `NextState`
// also tells whether the limiter has been taken yet.
template <class Fb>
bool is_first_list(const Fb& fb) {
  return State{fb.NextState} == State::ReadStatus;
}

/// An error once the limiter is the block's: it is shown after the release.
template <class Fb>
Step release_then_fail(Fb& fb, ErrorCode error) {
  // Keeps the first cause. `Failed` as destination makes `list_done` show it once the release list
  // has been answered.
  if (fb.PendingErrorID == ErrorCode::None) fb.PendingErrorID = error;
  fb.NextState = to_underlying(State::Failed);
  return go_to(State::Release);
}

template <class Traits, class Fb>
Step start(Fb& fb, McObj& axis) {
  fb.PendingErrorID = ErrorCode::None;
  fb.UpdatedLatch = false;
  if (const auto obstacle = check(axis, Check::Initialised)) return *obstacle;
  if (const auto obstacle = fail_on(check_torque_drive(axis))) return *obstacle;
  if (axis.pending_state == McAxisState::VelocityControl ||
      axis.state == McAxisState::VelocityControl) {
    return fail(ErrorCode::NotInThisState);
  }
  if (to_underlying(fb.Mode) > to_underlying(LimiterMode::WithFeedForward)) {
    return fail(ErrorCode::InvalidInput);
  }
  // Any bit is an obstacle, even a lone variable claim such as 0x10 from a block that has not
  // redirected an input yet.
  if (axis.limit_claims != 0) return fail(ErrorCode::InstanceAlreadyActive);
  fb.ModeValue = fb.Mode;
  fb.SendFlags = Traits::initial_flags(fb);
  // An `Update` that is already set at the start counts as served by the first list. It has to
  // fall and rise again to cause an update.
  fb.UpdateLatch = fb.Update;
  fb.NextState = to_underlying(State::ReadStatus);
  return go_to(State::Send).traced();
}

// Serves both the first list and the updates. The difference lies in what has to be undone: before
// the first list has gone, the block may simply end, while in an update a fallen `Enable` or a bad
// input has to lead through `Release`.
template <class Traits, class Fb>
Step send(Fb& fb, McObj& axis) {
  const bool first = is_first_list(fb);
  if (!fb.Enable) {
    if (first) return idle();
    fb.NextState = to_underlying(State::Idle);
    return go_to(State::Release);
  }
  if (const ErrorCode error = Traits::check_inputs(fb); error != ErrorCode::None) {
    return first ? fail(error) : release_then_fail(fb, error);
  }
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (first) {
    // Another limiter may have claimed the limiter since the start.
    if (axis.limit_claims != 0) return fail(ErrorCode::InstanceAlreadyActive);
    // A refused send below repeats the whole state, so `Traits::claim` and `Traits::add_creation`
    // have to cope with being called again for the same start.
    if (const auto obstacle = Traits::claim(fb, axis)) return *obstacle;
    Traits::add_creation(fb, list);
    // Moves the feed-forward current from the additive output to the limiter's own additive input.
    // `release` has to reverse both entries, which is why it goes by the latched `ModeValue`.
    if (fb.ModeValue == LimiterMode::WithFeedForward) {
      list.add(ParId::AdditiveOutputCurrentSource, ParId::None);
      list.add(ParId::TorqueLimiterAdditiveCurrentSource, ParId::FeedForwardSetCurrent);
    }
  }
  Traits::add_changes(fb, list, axis);
  if (first) list.add(ParId::TorqueLimiterMode, LimiterUse::Inputs);
  if (list.empty()) return go_to(State{fb.NextState});
  if (!list.send(Traits::kind.id, {.library = true})) return retry();
  // Reached only when the list has gone. After a refused send the changes still count as open and
  // are collected again in the next call.
  Traits::accept(fb);
  // A plain assignment is enough: the first list found the claims at 0, and an update finds the
  // 0x0F that this block has set.
  axis.limit_claims = limit_claim::inputs;
  return next_call(State::AwaitList);
}

// The caller has to set `NextState` beforehand, `Idle` for a normal end or `Failed` for an error,
// since `AwaitList` goes on from there.
template <class Traits, class Fb>
Step release(Fb& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (fb.ModeValue == LimiterMode::WithFeedForward) {
    list.add(ParId::AdditiveOutputCurrentSource, ParId::FeedForwardSetCurrent);
    list.add(ParId::TorqueLimiterAdditiveCurrentSource, ParId::None);
  }
  Traits::add_release(fb, list, axis);
  list.add(ParId::TorqueLimiterMode, LimiterUse::OwnLimits);
  if (!list.send(Traits::kind.id, {.library = true})) return retry();
  // `await_answer` relies on this zero to tell a failed release from another failed list, so it is
  // written only after the send has succeeded.
  axis.limit_claims = 0;
  return next_call(State::AwaitList);
}

template <class Fb>
Step list_done(Fb& fb) {
  // Only the list of an update leads to `Limiting`; the first one leads to `ReadStatus` and
  // therefore does not report `Updated`, even if `Update` was set at the start.
  if (fb.UpdateLatch && State{fb.NextState} == State::Limiting) fb.UpdatedLatch = true;
  switch (State{fb.NextState}) {
    case State::Idle: return idle();
    case State::Failed: return fail(fb.PendingErrorID);
    default: return go_to(State{fb.NextState});
  }
}

template <class Fb>
Step await_answer(Fb& fb, McObj& axis) {
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return list_done(fb);
    default:
      // A release that failed leaves nothing more to undo.
      if (axis.limit_claims == 0) return fail(ErrorCode::ParListTransferFailed);
      return release_then_fail(fb, ErrorCode::ParListTransferFailed);
  }
}

// Here the limiter is already redirected when the status slot is set up. An idle or failed result
// must therefore go through `Release`; any other obstacle is passed on unchanged.
template <class Traits, class Fb>
Step read_status(Fb& fb, McObj& axis) {
  const CycInitRecord request{.fb = Traits::kind.id,
                              .cyclic_key = fb.CyclicKey,
                              .list_key = fb.ListKey,
                              .released = !fb.Enable};
  const CycReadEntry status{ParId::TorqueLimiterStatus, sizeof(std::uint16_t), &fb.ReadPosition};
  const Obstacle obstacle = CyclicReadInit(axis, request, {status});
  if (!obstacle) return go_to(State::Limiting);
  if (obstacle->is_idle()) {
    fb.NextState = to_underlying(State::Idle);
    return go_to(State::Release);
  }
  return obstacle->is_failure() ? release_then_fail(fb, obstacle->error) : *obstacle;
}

template <class Traits, class Fb>
Step limit(Fb& fb, const McObj& axis) {
  if (!fb.Enable) {
    fb.NextState = to_underlying(State::Idle);
    return go_to(State::Release);
  }
  fb.ActiveLatch = true;
  const auto status = cyclic_value<std::uint16_t>(*axis.channel, fb.ReadPosition);
  // Only the low byte counts: a status of 0x0004 sets the latch, 0x0100 does not.
  fb.LimitActiveLatch = (status & limiter_holds_any) != 0;
  if (!fb.Update) {
    fb.UpdateLatch = fb.UpdatedLatch = false;
    return stay();
  }
  // `UpdateLatch` makes one rising edge cause one comparison. While `Update` stays set, further
  // changes of the inputs are not picked up.
  if (fb.UpdateLatch) return stay();
  fb.UpdateLatch = true;
  fb.SendFlags = Traits::changes(fb, axis);
  // Nothing differs, so the update is reported as done without a list.
  if (fb.SendFlags == 0) {
    fb.UpdatedLatch = true;
    return stay();
  }
  fb.NextState = to_underlying(State::Limiting);
  return go_to(State::Send);
}

template <class Traits, class Fb>
Step run_state(Fb& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start<Traits>(fb, axis);
    case State::Send: return send<Traits>(fb, axis);
    case State::AwaitList: return await_answer(fb, axis);
    case State::ReadStatus: return read_status<Traits>(fb, axis);
    case State::Limiting: return limit<Traits>(fb, axis);
    case State::Release: return release<Traits>(fb, axis);
    default: return idle();
  }
}

template <class Traits, class Fb>
Step pass(Fb& fb, McObj& axis) {
  const State state{fb.State};
  // Until its first list has gone, a claim on the limiter is another block's.
  const bool holds_limiter = axis.limit_claims != 0 && !(state == State::Send && is_first_list(fb));
  if (state != State::Idle && state != State::Release && state != State::AwaitList) {
    if (const auto obstacle = check(fb, axis, Checks{Check::AxisUnchanged})) {
      // Once the limiter is the block's, a failed axis check leads to the release first; before
      // that it ends the block directly, leaving another block's claim alone. `Release` and
      // `AwaitList` skip the check so that a running list is always followed to its answer.
      return obstacle->is_failure() && holds_limiter ? release_then_fail(fb, obstacle->error)
                                                     : *obstacle;
    }
  }
  return run_state<Traits>(fb, axis);
}

template <class Fb>
void show_outputs(Fb& fb, const std::optional<Step>& ended) {
  if (McObj* axis = stored_axis(fb);
      axis != nullptr && ended && ended->error == ErrorCode::CommunicationLost) {
    restore_limiter_later(*axis);
  }
  if (!is_in(fb, State::Limiting) || fb.Error) fb.ActiveLatch = fb.LimitActiveLatch = false;
  // Unlike the other two latches, `UpdatedLatch` outlasts leaving `Limiting`; an error, a fallen
  // `Update` or a new start clears it.
  if (fb.Error) fb.UpdatedLatch = false;
  fb.Active = fb.ActiveLatch;
  fb.LimitActive = fb.LimitActiveLatch;
  fb.Updated = fb.UpdatedLatch;
}

/// One call of the block.
template <class Traits, class Fb>
void run(Fb* fb) {
  if (!is_awake(fb)) return;
  const auto ended = run_block(*fb, Traits::kind, pass<Traits, Fb>);
  show_outputs(*fb, ended);
}

}  // namespace kvx10::mc::maker_limiter
