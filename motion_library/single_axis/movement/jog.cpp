// Jogging: every change of the buttons or the speed becomes a new movement, and letting go a halt.

#include "single_axis/movement/jog.hpp"

#include <kvx10/mc/move.hpp>

#include "frame/block/pending_error.hpp"
#include "frame/movement/speed_entries.hpp"
#include "frame/movement/torque_drive.hpp"
#include "single_axis/movement/target.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t {
  Idle = 0,
  Enabled = 1,  ///< Watches the buttons, and the movement if one runs.
  SendMovement = 2,
  SendHalt = 3,
  AwaitList = 4,      ///< `NextState` tells which of the two it is.
  RequestTarget = 5,  ///< A positioning within a period asks the drive where it ends.
  AwaitTarget = 6,
  Halting = 7,
  Aborted = 200,
};

using Record = JogRecord;
using Variant = JogVariant;

bool is_positioning(const Record& fb, const Variant& variant) {
  return variant.has_window || fb.LastMoveToTarget;
}

McAxisState state_while_running(const Record& fb, const Variant& variant) {
  return is_positioning(fb, variant) ? McAxisState::DiscreteMotion : McAxisState::ContinuousMotion;
}

Step not_possible(const Variant& variant) {
  return fail(variant.has_window ? ErrorCode::DiscreteMovementNotPossible
                                 : ErrorCode::ContinuousMovementNotPossible);
}

bool forbids_jogging(McAxisState state) {
  using enum McAxisState;
  return is_one_of(state, Uninitialised, Disabled, VelocityControl) ||
         plcopen_state(state) == PlcopenState::Homing;
}

bool one_button_held(const Record& fb) { return fb.JogPositive != fb.JogNegative; }

/// Also while the block's latest list has been refused and an earlier movement of it runs on.
bool commands_axis(const Record& fb, const Variant& variant, const McObj& axis) {
  return axis.owner.fb == variant.id &&
         is_one_of(fb.CommandNumber, axis.owner.number, axis.last.number);
}

void clear_movement_latches(Record& fb) {
  fb.JoggingLatch = fb.LimitReachedLatch = fb.MovingToTargetLatch = fb.TargetReachedLatch = false;
}

// Starting
// -----------------------------------------------------------------------------------------

ErrorCode take_window(Record& fb, const McModulo& modulo) {
  const auto first = modulo.to_position(fb.FirstPosition);
  const auto last = modulo.to_position(fb.LastPosition);
  if (!first || !last || fb.FirstPosition >= fb.LastPosition) return ErrorCode::InvalidInput;
  fb.FirstPositionValue = *first;
  fb.LastPositionValue = *last;
  fb.StartBase = modulo.period != 0 ? modulo.actual.base : 0;
  return ErrorCode::None;
}

ErrorCode take_target(Record& fb, const McModulo& modulo) {
  if (modulo.period == 0) return ErrorCode::NoPeriodDefined;
  const auto target = modulo.to_position(fb.TargetPosition);
  if (!target) return ErrorCode::InvalidInput;
  fb.TargetPositionValue = *target;
  return *target < 0 || *target > modulo.period ? ErrorCode::TargetOutsidePeriod : ErrorCode::None;
}

Step start(Record& fb, const Variant& variant, const McObj& axis) {
  fb.MoveRunning = false;
  fb.PendingErrorID = ErrorCode::None;
  const ErrorCode error = variant.has_window   ? take_window(fb, axis.modulo)
                          : variant.has_target ? take_target(fb, axis.modulo)
                                               : ErrorCode::None;
  return fail_on(error).value_or(go_to(State::Enabled).traced());
}

// Watching the buttons
// -----------------------------------------------------------------------------

bool inputs_changed(const Record& fb) {
  return fb.JogPositive != fb.LastJogPositive || fb.JogNegative != fb.LastJogNegative ||
         fb.MoveToTarget != fb.LastMoveToTarget || fb.Velocity != fb.LastVelocity ||
         fb.Acceleration != fb.LastAcceleration || fb.Deceleration != fb.LastDeceleration;
}

Step begin_movement(Record& fb) {
  fb.LastJogPositive = fb.JogPositive;
  fb.LastJogNegative = fb.JogNegative;
  fb.LastMoveToTarget = fb.MoveToTarget;
  fb.LastVelocity = fb.Velocity;
  fb.LastAcceleration = fb.Acceleration;
  fb.LastDeceleration = fb.Deceleration;
  return go_to(State::SendMovement);
}

Step begin_halt(Record& fb) {
  fb.LastJogPositive = fb.LastJogNegative = false;
  return go_to(State::SendHalt);
}

Step await_button(Record& fb, const McObj& axis) {
  if (!fb.Enable) return idle();
  if (forbids_jogging(axis.state) || axis.state == McAxisState::ErrorStop) {
    return fail(ErrorCode::NotInThisState);
  }
  fb.ActiveLatch = axis.state != McAxisState::Stopping;
  if (!one_button_held(fb)) return stay();
  return fb.ActiveLatch ? begin_movement(fb) : fail(ErrorCode::MovementNotAllowed);
}

void notice_arrival(Record& fb, const Variant& variant, McObj& axis) {
  if (!axis.is_moving() && axis.app->basis.in_position != 0) {
    clear_movement_latches(fb);
    (variant.has_window ? fb.LimitReachedLatch : fb.TargetReachedLatch) = true;
    axis.set_state(McAxisState::StandStill);
    axis.parameters.commanded_velocity = 0;
  }
  if (!fb.MoveToTarget) fb.MovingToTargetLatch = fb.TargetReachedLatch = false;
}

Step watch_movement(Record& fb, const Variant& variant, McObj& axis) {
  const McObjLock lock{axis};  // around the check of the owner and the state's arrival
  if (!lock) return retry();
  if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
  if (axis.owner != Command{variant.id, fb.CommandNumber}) return aborted();
  if (!fb.Enable) {
    fb.ActiveLatch = false;
    return begin_halt(fb);
  }
  if (is_positioning(fb, variant)) notice_arrival(fb, variant, axis);
  if (one_button_held(fb)) return inputs_changed(fb) ? begin_movement(fb) : stay();
  if (axis.is_moving() || !is_positioning(fb, variant)) return begin_halt(fb);
  fb.MoveRunning = fb.LimitReachedLatch = fb.TargetReachedLatch = false;
  return stay();
}

// Moving
// -------------------------------------------------------------------------------------------

/// The axis is beyond the end of the window that the held button leads to.
bool would_leave_window(const Record& fb, const McObj& axis) {
  const std::int32_t position = wrapping_sub(axis.app->monitor.position, fb.StartBase);
  return fb.LastJogPositive ? position > fb.LastPositionValue : position < fb.FirstPositionValue;
}

void choose_way_and_target(Record& fb, const Variant& variant, const McObj& axis) {
  if (variant.has_window) {
    // The window stays where it was at the start, while the drive counts from the present period.
    const std::int32_t end = fb.LastJogPositive ? fb.LastPositionValue : fb.FirstPositionValue;
    fb.MoveTarget = wrap(std::int64_t{end} + fb.StartBase - axis.modulo.actual.base);
    fb.MoveKind = to_underlying(Direction::BeyondPeriod);
  } else {
    fb.MoveTarget = fb.TargetPositionValue;
    fb.MoveKind = to_underlying(fb.LastJogPositive ? Direction::Positive : Direction::Negative);
  }
}

void add_movement(ListWriter& list, Record& fb, const Variant& variant, McObj& axis) {
  fb.VelocityValue = axis.modulo.to_drive(fb.Velocity);
  fb.AccelerationValue = axis.modulo.to_drive(fb.Acceleration);
  fb.DecelerationValue = axis.modulo.to_drive(fb.Deceleration);
  const SpeedsAndRamps values =
      apply_limit_set(axis, {fb.VelocityValue, fb.AccelerationValue, fb.DecelerationValue});
  add_speeds(list, axis, values);
  add_ramps(list, axis, values);
  leave_torque_mode(list, axis, fb.DecelerationValue);

  choose_way_and_target(fb, variant, axis);
  if (!is_positioning(fb, variant)) {
    if (fb.LastJogPositive) return list.add(AxisPar::StartPositiveMove, values.positive_speed);
    return list.add(AxisPar::StartNegativeMove, values.negative_speed);
  }
  if (axis.modulo.period == 0) return list.add(AxisPar::StartAbsoluteMove, fb.MoveTarget);
  list.add_if_changed(AxisPar::PeriodDirection, fb.MoveKind, axis.shadows.period_direction);
  list.add(AxisPar::StartPeriodicMove, fb.MoveTarget);
}

/// A movement of this block that still runs is halted first.
Step refuse_movement(Record& fb) {
  return fb.MoveRunning ? undo_then_fail(fb, ErrorCode::InvalidInput, State::SendHalt)
                        : fail(ErrorCode::InvalidInput);
}

Step send_movement(Record& fb, const Variant& variant, McObj& axis) {
  using enum McAxisState;
  if (const auto obstacle = check(axis, ready_to_move)) return *obstacle;
  if (axis.state == ErrorStop) return not_possible(variant);
  if (is_one_of(axis.state, Stopping, Disabled, Homing)) return aborted();
  if (variant.has_window && would_leave_window(fb, axis)) return refuse_movement(fb);

  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (forbids_jogging(axis.state)) return fail(ErrorCode::MovementNotAllowed);
  add_movement(list, fb, variant, axis);
  if (!list.send(variant.id, {.movement = true})) return retry();
  fb.CommandNumber = announce_command(axis, variant.id, state_while_running(fb, variant));
  fb.NextState = to_underlying(State::Enabled);
  return next_call(State::AwaitList);
}

Step movement_accepted(Record& fb, const Variant& variant, McObj& axis) {
  const bool positioning = is_positioning(fb, variant);
  clear_movement_latches(fb);
  fb.MoveRunning = fb.JoggingLatch = true;
  fb.MovingToTargetLatch = fb.LastMoveToTarget;
  take_ownership(axis, {variant.id, fb.CommandNumber}, state_while_running(fb, variant));

  if (positioning && axis.modulo.period != 0) return go_to(State::RequestTarget);
  unlockMcObjParArray(axis, fb.ListKey);
  if (positioning) {
    axis.modulo.commanded = {0, fb.MoveTarget};
    axis.parameters.commanded_position = axis.modulo.to_units(fb.MoveTarget);
  } else {
    axis.parameters.commanded_velocity = axis.modulo.to_units(fb.VelocityValue);
  }
  return go_to(State::Enabled);
}

Step await_answer(Record& fb, const Variant& variant, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  const Transfer result = list_result(axis);
  const bool halts = State{fb.NextState} == State::Halting;
  if (result == Transfer::Running) return stay();
  if (result == Transfer::Cancelled) return aborted();
  if (result == Transfer::Done && !halts) return movement_accepted(fb, variant, axis);

  unlockMcObjParArray(axis, fb.ListKey);
  if (result == Transfer::Done) return go_to(State::Halting);
  return halts ? undo_then_fail(fb, ErrorCode::DriveError, State::Halting) : refuse_movement(fb);
}

Step await_target(Record& fb, McObj& axis) {
  switch (poll_absolute_target(axis, fb.ListKey, fb.MoveTarget)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return go_to(State::Enabled);
    default: return undo_then_fail(fb, ErrorCode::DriveError, State::SendHalt);
  }
}

// Halting
// ------------------------------------------------------------------------------------------

Step send_halt(Record& fb, const Variant& variant, McObj& axis) {
  if (axis.state == McAxisState::ErrorStop) return not_possible(variant);
  if (!commands_axis(fb, variant, axis)) return aborted();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  fb.DecelerationValue = CopyDecelLimit(axis, axis.modulo.to_drive(fb.Deceleration));
  list.add(AxisPar::HaltWithDeceleration, fb.DecelerationValue);
  fb.NextState = to_underlying(State::Halting);
  return list.send(variant.id, {.movement = true}) ? next_call(State::AwaitList) : retry();
}

Step await_standstill(Record& fb, const Variant& variant, McObj& axis) {
  const McObjLock lock{axis};  // around the check of the owner and the state's arrival at rest
  if (!lock) return retry();
  if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
  if (!commands_axis(fb, variant, axis)) return aborted();
  if (one_button_held(fb) && fb.Enable && !pending_error(fb)) {
    fb.ActiveLatch = true;
    return go_to(State::Enabled);
  }
  if (axis.is_moving()) return stay();

  fb.MoveRunning = fb.JoggingLatch = fb.MovingToTargetLatch = false;
  axis.set_state(McAxisState::StandStill);
  axis.parameters.commanded_position = axis.modulo.position;
  axis.parameters.commanded_velocity = 0;
  return pending_error(fb).value_or(go_to(State::Enabled));
}

Step pass(Record& fb, const Variant& variant, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, variant, axis);
    case State::Enabled:
      return fb.MoveRunning ? watch_movement(fb, variant, axis) : await_button(fb, axis);
    case State::SendMovement: return send_movement(fb, variant, axis);
    case State::SendHalt: return send_halt(fb, variant, axis);
    case State::AwaitList: return await_answer(fb, variant, axis);
    case State::RequestTarget:
      return request_absolute_target(axis, variant.id) ? next_call(State::AwaitTarget) : retry();
    case State::AwaitTarget: return await_target(fb, axis);
    case State::Halting: return await_standstill(fb, variant, axis);
    default: return idle();
  }
}

template <class Fb>
void run_jog(Fb* fb, const Variant& variant) {
  if (is_awake(fb)) run_shared_engine(JogMove, *fb, variant);
}

}  // namespace

void JogMove(Record& fb, const Variant& variant) {
  const BlockKind<ListLock> kind{.id = variant.id,
                                 .aborted = State::Aborted,
                                 .passes = 2,
                                 .network = NetworkCheck::Before,
                                 .awaits_init = true,
                                 .watches_axis = true};
  run_block(fb, kind, [&](Record&, McObj& axis) { return pass(fb, variant, axis); });

  if (!fb.Busy) clear_movement_latches(fb);
  fb.Jogging = fb.JoggingLatch;
  fb.LimitReached = fb.LimitReachedLatch;
  fb.MovingToTarget = fb.MovingToTargetLatch;
  fb.TargetReached = fb.TargetReachedLatch;
}

}  // namespace kvx10::mc

void MC_QX_JogVelocity(MC_QX_JogVelocity_typ* fb) {
  kvx10::mc::run_jog(fb, {.id = kvx10::FbId::JogVelocity});
}

void MC_QX_JogLimitPosition(MC_QX_JogLimitPosition_typ* fb) {
  kvx10::mc::run_jog(fb, {.id = kvx10::FbId::JogLimitPosition, .has_window = true});
}

void MC_QX_JogTargetPosition(MC_QX_JogTargetPosition_typ* fb) {
  kvx10::mc::run_jog(fb, {.id = kvx10::FbId::JogTargetPosition, .has_target = true});
}
