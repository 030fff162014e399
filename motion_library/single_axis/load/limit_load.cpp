// MC_LimitLoad. A variable of the shared VAR instance carries `Load`, which a cyclic write slot
// renews in every cycle; the limiter's input of each limited direction is pointed at it:
//
//   Idle, Variables (AwaitCreation), ReadStatus, WriteLoad, Redirect, AwaitRedirect, Limiting,
//   then Release, AwaitRelease
//
// Once the limiter has been redirected, an error waits in `PendingErrorID` until the release has
// put the defaults back.

#include <cmath>

#include <kvx10/mc/load_limit.hpp>

#include "frame/cyclic/slot_setup.hpp"
#include "frame/movement/torque_drive.hpp"
#include "single_axis/load/limiter.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_LimitLoad_typ;

// `fb.State` keeps these values as plain numbers; `run_state` ends the block as idle for a number
// that is not listed here.
enum class State : std::uint8_t {
  Idle = 0,
  Variables = 1,
  AwaitCreation = 2,
  ReadStatus = 6,
  WriteLoad = 9,
  Redirect = 13,
  AwaitRedirect = 14,
  Limiting = 15,
  Release = 16,
  AwaitRelease = 17,
};

constexpr BlockKind<ListLock, CyclicLock> kind{.id = FbId::LimitLoad,
                                               .network = NetworkCheck::Before};

/// `VarOffset` of a block that holds no variable.
constexpr std::uint8_t no_variable = 0xFF;
// Only 0 is tested for. `variable_of` and `variable_claim` take every other offset as the second
// variable, so `no_variable` has to be ruled out before they are called.
constexpr std::uint8_t second_variable_offset = 8;

/// Bits of the limiter status's first byte: the limit holds in the positive or negative direction.
constexpr std::uint8_t positive_status = 0x5;
constexpr std::uint8_t negative_status = 0xA;

// Both helpers read `ModeValue`, the copy taken in `start`, so that a change of `Mode` during
// operation cannot make the release reset other inputs than the redirect has set. With `Both`,
// each of them is true.
bool limits_positive(const Instance& fb) { return fb.ModeValue != LoadDirection::Negative; }
bool limits_negative(const Instance& fb) { return fb.ModeValue != LoadDirection::Positive; }

// The claims follow the direction as the user names it, not the drive's inputs. Positive (0x03)
// and Negative (0x0C) share no bit, so two such blocks can work side by side, while Both (0x0F)
// collides with either.
std::uint8_t claims_of(LoadDirection mode) {
  switch (mode) {
    case LoadDirection::Positive: return limit_claim::positive;
    case LoadDirection::Negative: return limit_claim::negative;
    default: return limit_claim::inputs;
  }
}

std::uint8_t variable_claim(const Instance& fb) {
  return fb.VarOffset == 0 ? limit_claim::first_variable : limit_claim::second_variable;
}

bool holds_variable(const Instance& fb) { return fb.VarOffset != no_variable; }

ParId variable_of(const Instance& fb) {
  return limit_variable(fb.VarInstance, fb.VarOffset == 0 ? 0 : 1);
}

// Zero is a valid load. NaN fails the first comparison, positive infinity passes it and is stopped
// by `isfinite`.
bool is_valid_load(float load) { return load >= 0 && std::isfinite(load); }

/// The limiter inputs of the limited directions, in the drive's sense of direction.
struct Inputs {
  bool positive;
  bool negative;
};
// On an axis with inverted count direction the two answers change places: a block with Positive
// then gets {false, true} and works on the limiter's negative input. Redirect, status mask and
// release all go through here, so they agree on the side.
Inputs inputs_of(const Instance& fb, const McObj& axis) {
  return limiter_swapped(axis) ? Inputs{limits_negative(fb), limits_positive(fb)}
                               : Inputs{limits_positive(fb), limits_negative(fb)};
}

/// Gives back the variable of a block that has not redirected the limiter. False while another
/// task holds the axis: the block tries again on its next call.
bool give_back_variable(Instance& fb, McObj& axis) {
  // A block without a variable needs no lock, so an early error such as a wrong `Mode` can be
  // shown in the same call.
  if (!holds_variable(fb)) return true;
  const McObjLock lock{axis};
  if (!lock) return false;
  axis.limit_claims &= static_cast<std::uint8_t>(~variable_claim(fb));
  fb.VarOffset = no_variable;
  return true;
}

/// An error once the limiter is the block's: it is shown after the release.
Step release_then_fail(Instance& fb, ErrorCode error) {
  // The first error wins: a later one does not replace the cause that is already waiting.
  if (fb.PendingErrorID == ErrorCode::None) fb.PendingErrorID = error;
  return go_to(State::Release);
}

// Idle
// ----------------------------------------------------------------------------------------

Step start(Instance& fb, McObj& axis) {
  fb.PendingErrorID = ErrorCode::None;
  // Has to come before the first check that can fail. `pass` gives back the variable after such a
  // failure, and an old offset of 0 would then clear a claim bit that may belong to another block.
  fb.VarOffset = no_variable;
  if (const auto obstacle = check(axis, Check::Initialised)) return *obstacle;
  if (const auto obstacle = fail_on(check_torque_drive(axis))) return *obstacle;
  if (axis.pending_state == McAxisState::VelocityControl ||
      axis.state == McAxisState::VelocityControl) {
    return fail(ErrorCode::NotInThisState);
  }
  if (to_underlying(fb.Mode) > to_underlying(LoadDirection::Both)) {
    return fail(ErrorCode::InvalidInput);
  }
  // An early refusal only, nothing is booked yet. `redirect` tests the same bits again before it
  // takes them.
  if ((axis.limit_claims & claims_of(fb.Mode)) != 0) return fail(ErrorCode::InstanceAlreadyActive);
  if (!is_valid_load(fb.Load)) return fail(ErrorCode::InvalidInput);
  fb.ModeValue = fb.Mode;
  return go_to(State::Variables).traced();
}

// The variable, the status and the load
// ------------------------------------------------------------------

/// For the holder of the `McObjLock`.
ErrorCode take_variable(Instance& fb, McObj& axis) {
  std::uint8_t& claims = axis.limit_claims;
  if ((claims & limit_claim::first_variable) == 0) {
    fb.VarOffset = 0;
  } else if ((claims & limit_claim::second_variable) == 0) {
    fb.VarOffset = second_variable_offset;
  } else {
    return ErrorCode::InstanceAlreadyActive;
  }
  // `VarOffset` has to be set before this line, because `variable_claim` derives the bit from it:
  // offset 0 books 0x10, offset 8 books 0x20.
  claims |= variable_claim(fb);
  return ErrorCode::None;
}

// Needs the list transaction first, since the shared instance may only be claimed under the list
// lock. If there is nothing to create, the block books its variable at once and skips
// `AwaitCreation`; otherwise it books only after the creation has succeeded, so a failed creation
// leaves no claim behind.
Step variables(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (const auto obstacle = claim_limit_variables(axis, fb.VarInstance)) return *obstacle;
  if (!list.create_once(limit_variable(fb.VarInstance, 0))) {
    if (const auto obstacle = fail_on(take_variable(fb, axis))) return *obstacle;
    return go_to(State::ReadStatus);
  }
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitCreation) : retry();
}

Step await_creation(Instance& fb, McObj& axis) {
  // The lock is taken before the list is polled, so the answer is looked at only in a call that
  // can also book the variable in the shared claims.
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done:
      if (const auto obstacle = fail_on(take_variable(fb, axis))) return *obstacle;
      return go_to(State::ReadStatus);
    default: return fail(ErrorCode::ParListTransferFailed);
  }
}

// `Enable` is handed over as `released`, so this step also covers an `Enable` that fell during the
// creation. An empty result means that the slot is ready; `limit` later reads the two status bytes
// at `ReadPosition`.
Step read_status(Instance& fb, McObj& axis) {
  const CycInitRecord request{
      .fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey, .released = !fb.Enable};
  const CycReadEntry status{ParId::TorqueLimiterStatus, sizeof(std::uint16_t), &fb.ReadPosition,
                            nullptr, &fb.ReadSlot};
  return CyclicReadInit(axis, request, {status}).value_or(go_to(State::WriteLoad));
}

Step write_load(Instance& fb, McObj& axis) {
  // `Load` is tested again because it may have changed in the calls since `start`.
  if (!is_valid_load(fb.Load)) return fail(ErrorCode::InvalidInput);
  const CycInitRecord request{.fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey};
  const CycWriteEntry load{variable_of(fb), sizeof(float), &fb.WriteSlot};
  if (const auto obstacle = CyclicWriteInit(axis, request, {load})) return *obstacle;
  // The slot gets a checked load before `redirect` points a limiter input at the variable.
  // Redirecting first would let the limiter take a variable for which this block has not supplied
  // a value.
  set_cyclic_value(*axis.channel, fb.WriteSlot, fb.Load);
  return go_to(State::Redirect);
}

// The limiter
// -------------------------------------------------------------------------------------

Step redirect(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  // Another block may have claimed the same inputs since the start.
  const std::uint8_t claims = claims_of(fb.ModeValue);
  if ((axis.limit_claims & claims) != 0) return fail(ErrorCode::InstanceAlreadyActive);
  const Inputs inputs = inputs_of(fb, axis);
  if (inputs.positive) list.add(positive_limit1.input, variable_of(fb));
  if (inputs.negative) list.add(negative_limit1.input, variable_of(fb));
  list.add(ParId::TorqueLimiterMode, LimiterUse::Inputs);
  if (!list.send(kind.id, {.library = true})) return retry();
  // Booked only after the list has gone, and within the same transaction as the test above. A
  // refused send therefore leaves the claims as they were, and the next call starts over.
  axis.limit_claims |= claims;
  return next_call(State::AwaitRedirect);
}

Step limit(Instance& fb, const McObj& axis) {
  if (!fb.Enable) {
    fb.ActiveLatch = false;
    return go_to(State::Release);
  }
  // Tested before the write below, so an invalid load does not get into the slot; the slot keeps
  // its last value while the release runs.
  if (!is_valid_load(fb.Load)) return release_then_fail(fb, ErrorCode::InvalidInput);
  fb.ActiveLatch = true;
  set_cyclic_value(*axis.channel, fb.WriteSlot, fb.Load);
  const Inputs inputs = inputs_of(fb, axis);
  // Example: Positive on an axis that is not inverted gives the mask 0x5. A status of 0x0004 then
  // sets the latch, a status of 0x0002 does not, as that bit belongs to the other direction.
  const std::uint8_t mask = static_cast<std::uint8_t>((inputs.positive ? positive_status : 0) |
                                                      (inputs.negative ? negative_status : 0));
  fb.LimitActiveLatch = (cyclic_value<std::uint16_t>(*axis.channel, fb.ReadPosition) & mask) != 0;
  return stay();
}

Step release(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const Inputs inputs = inputs_of(fb, axis);
  if (inputs.positive) list.add(positive_limit1.input, positive_limit1.own_limit);
  if (inputs.negative) list.add(negative_limit1.input, negative_limit1.own_limit);
  // The exclusive or with 0x30 yields the other block's bit: 0x10 becomes 0x20 and the reverse. As
  // long as that bit is booked, the mode stays at `Inputs`, because switching to the own limits
  // would also end the other block's limit.
  const std::uint8_t others_variable =
      variable_claim(fb) ^ (limit_claim::first_variable | limit_claim::second_variable);
  if ((axis.limit_claims & others_variable) == 0) {
    list.add(ParId::TorqueLimiterMode, LimiterUse::OwnLimits);
  }
  if (!list.send(kind.id, {.library = true})) return retry();
  // Clears this block's bits only. With Positive on the first variable and Negative on the second,
  // the claims are 0x3F; the first block removes 0x13 and leaves 0x2C. `VarOffset` may be reset
  // only afterwards, since `variable_claim` still needs it here.
  axis.limit_claims &= static_cast<std::uint8_t>(~(claims_of(fb.ModeValue) | variable_claim(fb)));
  fb.VarOffset = no_variable;
  return next_call(State::AwaitRelease);
}

Step await_release(Instance& fb, McObj& axis) {
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    // Without a waiting error the block ends as idle, which is the normal end after `Enable` has
    // fallen.
    case Transfer::Done: return fail_on(fb.PendingErrorID).value_or(idle());
    default: return fail(ErrorCode::ParListTransferFailed);
  }
}

// The block
// ---------------------------------------------------------------------------------

bool has_redirected(State state) {
  return is_one_of(state, State::AwaitRedirect, State::Limiting, State::Release,
                   State::AwaitRelease);
}

/// Errors of the states before the redirection end the block, the later ones wait for the release.
Step to_failure(Instance& fb, State state, Step step) {
  // A failed release is reported directly. Another attempt would run without a variable, as
  // `release` has already reset `VarOffset`.
  if (!step.is_failure() || !has_redirected(state) || state == State::AwaitRelease) return step;
  return release_then_fail(fb, step.error);
}

Step run_state(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Variables: return variables(fb, axis);
    case State::AwaitCreation: return await_creation(fb, axis);
    case State::ReadStatus: return read_status(fb, axis);
    case State::WriteLoad: return write_load(fb, axis);
    case State::Redirect: return redirect(fb, axis);
    case State::AwaitRedirect:
      // The failure steps do not end the block here: `to_failure` turns them into a release with
      // the error waiting.
      return await_list(axis, fb.ListKey, go_to(State::Limiting),
                        fail(ErrorCode::ParListTransferFailed),
                        fail(ErrorCode::ParListTransferFailed));
    case State::Limiting: return limit(fb, axis);
    case State::Release: return release(fb, axis);
    case State::AwaitRelease: return await_release(fb, axis);
    default: return idle();
  }
}

Step run_checked_state(Instance& fb, McObj& axis, State state) {
  // `start` makes its own checks. The two release states are left out so that the defaults are
  // still put back after the axis check has failed; otherwise that failure would lead back to
  // `Release` again and again.
  if (state != State::Idle && state != State::Release && state != State::AwaitRelease) {
    if (const auto obstacle = check(fb, axis, Checks{Check::AxisUnchanged})) return *obstacle;
  }
  return run_state(fb, axis);
}

Step pass(Instance& fb, McObj& axis) {
  const State state{fb.State};
  const Step step = run_checked_state(fb, axis, state);
  const bool ends_early = (step.is_failure() || step.is_idle()) && !has_redirected(state);
  // If the lock is not free, the end itself is postponed: the step is dropped and the state runs
  // again in the next call. Ending anyway would leave the claim bit set with no block to clear it.
  if (ends_early && !give_back_variable(fb, axis)) return retry();
  return to_failure(fb, state, step);
}

void show_outputs(Instance& fb, const std::optional<Step>& ended) {
  // With the connection lost, the block's own release cannot reach the drive, so the restoring is
  // left to the frame.
  if (McObj* axis = stored_axis(fb);
      axis != nullptr && ended && ended->error == ErrorCode::CommunicationLost) {
    restore_limiter_later(*axis);
  }
  // The latches are cleared here for every way out of `Limiting`, so the single states need not do
  // it, and an error never appears together with `Active`.
  if (!is_in(fb, State::Limiting) || fb.Error) fb.ActiveLatch = fb.LimitActiveLatch = false;
  fb.Active = fb.ActiveLatch;
  fb.LimitActive = fb.LimitActiveLatch;
}

}  // namespace
}  // namespace kvx10::mc

void MC_LimitLoad(MC_LimitLoad_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  const auto ended = run_block(*fb, kind, pass);
  show_outputs(*fb, ended);
}
