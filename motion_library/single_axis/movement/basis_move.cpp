// The life of a basis movement: send its list, take the axis once the drive has accepted it, and
// watch it to its end.

#include "single_axis/movement/basis_move.hpp"

#include <algorithm>

#include "single_axis/movement/basis_move_list.hpp"
#include "single_axis/movement/target.hpp"

namespace kvx10::mc {
namespace {

using State = BasisMoveState;
using Record = BasisMoveRecord;
using Variant = BasisMoveVariant;

constexpr McAxisState state_while_running(const Variant& variant) {
  if (variant.motion == Motion::Halt) return McAxisState::Halting;
  return variant.is_continuous() ? McAxisState::ContinuousMotion : McAxisState::DiscreteMotion;
}

constexpr bool may_start_in(McAxisState state, const Variant& variant) {
  using enum McAxisState;
  if (variant.motion == Motion::LeaveCoupling) return state == variant.coupling;
  if (variant.motion == Motion::Halt && is_one_of(state, SynchronizedMotion, CamApproach)) {
    return false;
  }
  return plcopen_state(state) != PlcopenState::Homing &&
         !is_one_of(state, Uninitialised, Disabled, ErrorStop, Stopping, VelocityControl);
}

Step start(Record& fb, const Variant& variant, const McObj& axis) {
  if (const auto obstacle = fail_on(take_inputs(fb, variant, axis))) return *obstacle;
  return may_start_in(axis.state, variant) ? go_to(State::Send)
                                           : fail(ErrorCode::MovementNotAllowed);
}

Step send(Record& fb, const Variant& variant, McObj& axis) {
  using enum McAxisState;
  if (is_new_edge(fb)) return restart();
  if (const auto obstacle = check(fb, axis, ready_to_move | Check::AxisUnchanged)) return *obstacle;
  if (is_one_of(axis.state, Stopping, Disabled, Homing)) return aborted();
  if (axis.state == ErrorStop) return basis_move::not_possible(variant);
  if (variant.motion == Motion::LeaveCoupling && axis.state != variant.coupling) return aborted();

  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  add_movement(list, fb, variant, axis);
  if (!list.send(variant.id, {.movement = true})) return retry();

  if (variant.motion == Motion::Velocity) {
    fb.DirectionValue = heads_negative(fb, axis) ? Direction::Negative : Direction::Positive;
  }
  fb.PrevCommandNumber = fb.CommandNumber;
  fb.CommandNumber = announce_command(axis, variant.id, state_while_running(variant));
  return next_call(State::AwaitList);
}

void note_target(McObj& axis, PeriodPosition target) {
  axis.modulo.commanded = target;
  axis.parameters.commanded_position =
      static_cast<float>(target.in_period) / static_cast<float>(axis.modulo.factor);
}

/// Notes what the drive has been told.
void note_command(const Record& fb, Motion motion, McObj& axis) {
  float speed = fb.VelocityValue;
  if (motion == Motion::Absolute && axis.modulo.period == 0) {
    note_target(axis, {fb.TargetBase, fb.Target});
  } else if (motion == Motion::Additive) {
    note_target(axis, {fb.TargetBase, fb.TargetInPeriod});
  } else if (motion == Motion::Velocity) {
    // The start entry has also set the drive's speed for that direction.
    SpeedsAndRamps& shadows = axis.basis_shadows;
    const bool negative = fb.DirectionValue == Direction::Negative;
    (negative ? shadows.negative_speed : shadows.positive_speed) = fb.VelocityValue;
    speed = basis_move::signed_speed(fb);
  }
  axis.parameters.commanded_velocity = speed / static_cast<float>(axis.modulo.factor);
}

Step accepted(Record& fb, const Variant& variant, McObj& axis) {
  const bool reads_target = variant.motion == Motion::Absolute && axis.modulo.period != 0;
  const State next = reads_target ? State::RequestTarget : State::Running;
  if (!reads_target) unlockMcObjParArray(axis, fb.ListKey);
  note_command(fb, variant.motion, axis);

  if (take_ownership(axis, {variant.id, fb.CommandNumber}, state_while_running(variant))) {
    axis.update_error = false;
  } else if (axis.state == McAxisState::ErrorStop) {
    // The block goes on to find that it does not own the axis, and shows both that and the error.
    fb.InternalErrorID = ErrorCode::DriveError;
    return rest(next);
  }
  return go_to(next);
}

Step refused(Record& fb, const Variant& variant, McObj& axis) {
  if (variant.motion != Motion::Halt) {
    if (axis.owner.number == fb.PrevCommandNumber) axis.update_error = true;
    return fail(ErrorCode::InvalidInput);
  }
  // A drive that has to limit the deceleration answers with a warning, and halts all the same.
  unlockMcObjParArray(axis, fb.ListKey);
  axis.parameters.commanded_velocity = 0;
  take_ownership(axis, {variant.id, fb.CommandNumber}, McAxisState::Halting);
  return go_to(State::Running);
}

Step await_acceptance(Record& fb, const Variant& variant, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (list_result(axis)) {
    case Transfer::Done: return accepted(fb, variant, axis);
    case Transfer::Failed: return refused(fb, variant, axis);
    case Transfer::Cancelled: return aborted();
    default: return stay();
  }
}

Step request_target(const Record& fb, const Variant& variant, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  return request_absolute_target(axis, variant.id) ? next_call(State::AwaitTarget) : retry();
}

Step await_target(Record& fb, McObj& axis) {
  switch (poll_absolute_target(axis, fb.ListKey, fb.Target)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return go_to(State::Running);
    default: return fail(ErrorCode::DriveError);
  }
}

/// A block that is started anew and fails leaves its old movement running with nobody to watch it.
/// The frame then has to notice its end.
Step before_sending(Step step, const Record& fb, McObj& axis) {
  if (step.is_failure() && fb.CommandNumber == axis.owner.number) axis.update_error = true;
  return step;
}

Step pass(Record& fb, const Variant& variant, McObj& axis) {
  const State state{fb.State};
  if (is_one_of(state, State::AwaitList, State::RequestTarget) && axis_changed(fb)) {
    return fail(ErrorCode::AxisChanged);
  }
  switch (state) {
    case State::Idle: return before_sending(start(fb, variant, axis), fb, axis);
    case State::Send: return before_sending(send(fb, variant, axis), fb, axis);
    case State::AwaitList: return await_acceptance(fb, variant, axis);
    case State::RequestTarget: return request_target(fb, variant, axis);
    case State::AwaitTarget: return await_target(fb, axis);
    case State::Running:
    case State::AtVelocity:
      return basis_move::restarts(fb) ? restart() : basis_move::watch(fb, variant, axis);
    default: return idle();
  }
}

}  // namespace

void BasisMove(Record& fb, const Variant& variant) {
  // An edge that comes while a list is under way is served when the drive has answered.
  fb.StartRequest |= is_new_edge(fb);
  run_block(fb, basis_move_kind(variant),
            [&](Record&, McObj& axis) { return pass(fb, variant, axis); });
  basis_move::show_in_velocity(fb);
}

}  // namespace kvx10::mc
