// MC_QX_LimitLoad. It takes the whole limiter: each of its four inputs follows a drive parameter
// of the application or a variable of the shared VAR instance that carries the block's value.
//
//   Idle, Send, AwaitList, ReadStatus, Limiting ⇄ Send (updates), then Release, AwaitList
//
// `NextState` says where a list leads. Once the limiter is the block's, an error waits in
// `PendingErrorID` until the release has put the defaults back.

#include <algorithm>
#include <array>
#include <cmath>

#include <kvx10/mc/load_limit.hpp>

#include "frame/cyclic/slot_setup.hpp"
#include "single_axis/load/limiter.hpp"
#include "single_axis/torque/torque_drive.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_LimitLoad_typ;

enum class State : std::uint8_t {
  Idle = 0,
  Send = 1,
  AwaitList = 2,
  ReadStatus = 6,
  Limiting = 15,
  Release = 18,
  Failed = 255,
};

constexpr BlockKind kind{.id = FbId::QxLimitLoad, .network = NetworkCheck::Before};

/// Bits of `SendFlags`: the value of limit n, and the ParID entry of limit n.
constexpr std::uint8_t value_bit(unsigned n) { return static_cast<std::uint8_t>(1U << n); }
constexpr std::uint8_t par_id_bit(unsigned n) { return static_cast<std::uint8_t>(0x10U << n); }
constexpr std::uint8_t send_everything = 0xFF;

/// One of the four limits, in the order positive 1, positive 2, negative 1, negative 2.
struct Limit {
  float Instance::*value;
  ParId Instance::*par_id;
  float Instance::*accepted_value;
  ParId Instance::*accepted_par_id;
};
constexpr std::array<Limit, 4> limits{{
    {&Instance::PositiveLimit1, &Instance::PositiveLimit1ParID, &Instance::PositiveLimit1Value,
     &Instance::PositiveLimit1ParIDValue},
    {&Instance::PositiveLimit2, &Instance::PositiveLimit2ParID, &Instance::PositiveLimit2Value,
     &Instance::PositiveLimit2ParIDValue},
    {&Instance::NegativeLimit1, &Instance::NegativeLimit1ParID, &Instance::NegativeLimit1Value,
     &Instance::NegativeLimit1ParIDValue},
    {&Instance::NegativeLimit2, &Instance::NegativeLimit2ParID, &Instance::NegativeLimit2Value,
     &Instance::NegativeLimit2ParIDValue},
}};

/// The limiter input of each limit; with the count direction inverted the directions swap.
constexpr std::array<LimiterInput, 4> inputs{positive_limit1, positive_limit2, negative_limit1,
                                             negative_limit2};
constexpr std::array<LimiterInput, 4> swapped_inputs{negative_limit1, negative_limit2,
                                                     positive_limit1, positive_limit2};

const std::array<LimiterInput, 4>& inputs_of(const McObj& axis) {
  return limiter_swapped(axis) ? swapped_inputs : inputs;
}

bool values_valid(const Instance& fb) {
  return std::ranges::all_of(limits, [&](const Limit& limit) {
    const float value = fb.*limit.value;
    return value >= 0 && std::isfinite(value);
  });
}

bool is_first_list(const Instance& fb) { return State{fb.NextState} == State::ReadStatus; }

/// An error once the limiter is the block's: it is shown after the release.
Step release_then_fail(Instance& fb, ErrorCode error) {
  if (fb.PendingErrorID == ErrorCode::None) fb.PendingErrorID = error;
  fb.NextState = to_underlying(State::Failed);
  return go_to(State::Release);
}

// Idle
// ----------------------------------------------------------------------------------------

Step start(Instance& fb, McObj& axis) {
  fb.PendingErrorID = ErrorCode::None;
  fb.UpdatedLatch = false;
  if (const auto obstacle = check(axis, Check::Initialised)) return *obstacle;
  if (const auto obstacle = fail_on(check_torque_drive(axis))) return *obstacle;
  if (axis.pending_state == McAxisState::VelocityControl ||
      axis.state == McAxisState::VelocityControl) {
    return fail(ErrorCode::NotInThisState);
  }
  if (axis.limit_claims != 0) return fail(ErrorCode::InstanceAlreadyActive);
  if (to_underlying(fb.Mode) > to_underlying(LimiterMode::WithFeedForward)) {
    return fail(ErrorCode::InvalidInput);
  }
  fb.ModeValue = fb.Mode;
  fb.SendFlags = send_everything;
  for (unsigned n = 0; n < limits.size(); ++n) {
    if (fb.*limits[n].par_id != ParId::None)
      fb.SendFlags &= static_cast<std::uint8_t>(~value_bit(n));
  }
  fb.UpdateLatch = fb.Update;
  fb.NextState = to_underlying(State::ReadStatus);
  return go_to(State::Send);
}

// The lists
// ---------------------------------------------------------------------------------------

/// A cyclic write slot that an ended `MC_LimitLoad` has left on the variable goes on sending its
/// last value, so it gets the new one too.
void write_variable(ListWriter& list, McObj& axis, ParId variable, float value) {
  list.add(variable, value);
  if (WriteSlot* slot = axis.channel->cyclic.writes.find(variable)) store_le(slot->value, 0, value);
}

void add_limits(Instance& fb, ListWriter& list, McObj& axis) {
  const auto& targets = inputs_of(axis);
  for (unsigned n = 0; n < limits.size(); ++n) {
    const ParId variable = limit_variable(fb.VarInstance, n);
    if ((fb.SendFlags & value_bit(n)) != 0)
      write_variable(list, axis, variable, fb.*limits[n].value);
  }
  for (unsigned n = 0; n < limits.size(); ++n) {
    if ((fb.SendFlags & par_id_bit(n)) == 0) continue;
    const ParId named = fb.*limits[n].par_id;
    list.add(targets[n].input, named != ParId::None ? named : limit_variable(fb.VarInstance, n));
  }
}

void accept_limits(Instance& fb) {
  for (const Limit& limit : limits) {
    fb.*limit.accepted_value = fb.*limit.value;
    fb.*limit.accepted_par_id = fb.*limit.par_id;
  }
}

Step send(Instance& fb, McObj& axis) {
  const bool first = is_first_list(fb);
  if (!fb.Enable) {
    if (first) return idle();
    fb.NextState = to_underlying(State::Idle);
    return go_to(State::Release);
  }
  if (!values_valid(fb)) {
    return first ? fail(ErrorCode::InvalidInput) : release_then_fail(fb, ErrorCode::InvalidInput);
  }
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (first) {
    // Another limiter may have claimed the limiter since the start.
    if (axis.limit_claims != 0) return fail(ErrorCode::InstanceAlreadyActive);
    if (const auto obstacle = claim_limit_variables(axis, fb.VarInstance)) return *obstacle;
    (void)list.create_once(limit_variable(fb.VarInstance, 0));
    if (fb.ModeValue == LimiterMode::WithFeedForward) {
      list.add(ParId::AdditiveOutputCurrentSource, ParId::None);
      list.add(ParId::TorqueLimiterAdditiveCurrentSource, ParId::FeedForwardSetCurrent);
    }
  }
  add_limits(fb, list, axis);
  if (first) list.add(ParId::TorqueLimiterMode, LimiterUse::Inputs);
  if (!list.send(kind.id, {.library = true})) return retry();
  accept_limits(fb);
  axis.limit_claims = limit_claim::inputs;
  return next_call(State::AwaitList);
}

Step release(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (fb.ModeValue == LimiterMode::WithFeedForward) {
    list.add(ParId::AdditiveOutputCurrentSource, ParId::FeedForwardSetCurrent);
    list.add(ParId::TorqueLimiterAdditiveCurrentSource, ParId::None);
  }
  for (const LimiterInput& each : inputs) list.add(each.input, each.own_limit);
  list.add(ParId::TorqueLimiterMode, LimiterUse::OwnLimits);
  if (!list.send(kind.id, {.library = true})) return retry();
  axis.limit_claims = 0;
  return next_call(State::AwaitList);
}

Step list_done(Instance& fb) {
  if (fb.UpdateLatch && State{fb.NextState} == State::Limiting) fb.UpdatedLatch = true;
  switch (State{fb.NextState}) {
    case State::Idle: return idle();
    case State::Failed: return fail(fb.PendingErrorID);
    default: return go_to(State{fb.NextState});
  }
}

Step await_answer(Instance& fb, McObj& axis) {
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return list_done(fb);
    default:
      // A release that failed leaves nothing more to undo.
      if (axis.limit_claims == 0) return fail(ErrorCode::ParListTransferFailed);
      return release_then_fail(fb, ErrorCode::ParListTransferFailed);
  }
}

// Limiting
// ----------------------------------------------------------------------------------------

Step read_status(Instance& fb, McObj& axis) {
  const CycInitRecord request{
      .fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey, .released = !fb.Enable};
  const CycReadEntry status{ParId::TorqueLimiterStatus, sizeof(std::uint16_t), &fb.ReadPosition};
  const Obstacle obstacle = CyclicReadInit(axis, request, {status});
  if (!obstacle) return go_to(State::Limiting);
  if (obstacle->is_idle()) {
    fb.NextState = to_underlying(State::Idle);
    return go_to(State::Release);
  }
  return obstacle->is_failure() ? release_then_fail(fb, obstacle->error) : *obstacle;
}

/// What an update has to send.
std::uint8_t changes(const Instance& fb) {
  std::uint8_t flags = 0;
  for (unsigned n = 0; n < limits.size(); ++n) {
    const Limit& limit = limits[n];
    const ParId named = fb.*limit.par_id;
    const bool value_changed =
        fb.*limit.value != fb.*limit.accepted_value || named != fb.*limit.accepted_par_id;
    if (named == ParId::None && value_changed) flags |= value_bit(n);
    if (named != fb.*limit.accepted_par_id) flags |= par_id_bit(n);
  }
  return flags;
}

Step limit(Instance& fb, const McObj& axis) {
  if (!fb.Enable) {
    fb.NextState = to_underlying(State::Idle);
    return go_to(State::Release);
  }
  fb.ActiveLatch = true;
  fb.LimitActiveLatch = (cyclic_value<std::uint16_t>(*axis.channel, fb.ReadPosition) & 0xFF) != 0;
  if (!fb.Update) {
    fb.UpdateLatch = fb.UpdatedLatch = false;
    return stay();
  }
  if (fb.UpdateLatch) return stay();
  fb.UpdateLatch = true;
  fb.SendFlags = changes(fb);
  if (fb.SendFlags == 0) {
    fb.UpdatedLatch = true;
    return stay();
  }
  fb.NextState = to_underlying(State::Limiting);
  return go_to(State::Send);
}

// The block
// ---------------------------------------------------------------------------------

Step run_state(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Send: return send(fb, axis);
    case State::AwaitList: return await_answer(fb, axis);
    case State::ReadStatus: return read_status(fb, axis);
    case State::Limiting: return limit(fb, axis);
    case State::Release: return release(fb, axis);
    default: return idle();
  }
}

Step pass(Instance& fb, McObj& axis) {
  const State state{fb.State};
  const bool holds_limiter = axis.limit_claims != 0 && !is_first_list(fb);
  if (state != State::Idle && state != State::Release && state != State::AwaitList) {
    if (const auto obstacle = check(fb, axis, Checks{Check::AxisUnchanged})) {
      return obstacle->is_failure() && holds_limiter ? release_then_fail(fb, obstacle->error)
                                                     : *obstacle;
    }
  }
  return run_state(fb, axis);
}

void show_outputs(Instance& fb, const std::optional<Step>& ended) {
  if (McObj* axis = stored_axis(fb);
      axis != nullptr && ended && ended->error == ErrorCode::CommunicationLost) {
    restore_limiter_later(*axis);
  }
  if (!is_in(fb, State::Limiting) || fb.Error) fb.ActiveLatch = fb.LimitActiveLatch = false;
  if (fb.Error) fb.UpdatedLatch = false;
  fb.Active = fb.ActiveLatch;
  fb.LimitActive = fb.LimitActiveLatch;
  fb.Updated = fb.UpdatedLatch;
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_LimitLoad(MC_QX_LimitLoad_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  const auto ended = run_block(*fb, kind, pass);
  show_outputs(*fb, ended);
}
