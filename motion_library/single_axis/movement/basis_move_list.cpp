/*
 * Turns the inputs of a basis movement into the entries of one parameter list for the drive. Work
 * comes in two phases: `take_inputs` checks the block's inputs and stores targets, distances and
 * trigger settings in the record, and `add_movement` later fills the list from that record.
 * Entries that prepare the movement go in first and the start entry last. The axis's shadows hold
 * what was sent before, so that unchanged parameters can be left out. `TargetBase`, `Target` and
 * `TargetInPeriod` stay in the record, where the caller reads the commanded position once the
 * drive has accepted.
 */
#include "single_axis/movement/basis_move_list.hpp"

#include <algorithm>
#include <cstdlib>

#include "frame/movement/speed_entries.hpp"
#include "frame/movement/torque_drive.hpp"

namespace kvx10::mc {
namespace {

/// The byte behind the value of a start entry.
enum class TriggerStopMode : std::uint8_t { Off = 0, WithinTarget = 1, BeyondTarget = 2 };

constexpr bool is_for_automat(Direction direction) {
  return direction >= Direction::AutomatPositive;
}

// Subtracting the first automat value yields the plain direction, which relies on both groups
// being numbered in the same order and on the plain one starting at 0. Plain directions pass
// unchanged.
constexpr Direction without_automat(Direction direction) {
  const int offset = is_for_automat(direction) ? to_underlying(Direction::AutomatPositive) : 0;
  return static_cast<Direction>(to_underlying(direction) - offset);
}

// The inputs
// ---------------------------------------------------------------------------------------

ErrorCode take_position(std::int32_t& in_drive_units, float input, const McObj& axis) {
  // A position that cannot be converted leaves 0 in the record along with the error, so the stored
  // value must not be used unless the result is `None`.
  const auto position = axis.modulo.to_position(input);
  in_drive_units = position.value_or(0);
  return position ? ErrorCode::None : ErrorCode::InvalidInput;
}

// The trigger and the stop mode are copied because the list may be built in a later call, when the
// inputs may already differ.
ErrorCode take_trigger(BasisMoveRecord& fb, const McObj& axis) {
  const TriggerInput trigger = fb.TriggerInput;
  if (!is_one_of(trigger.TriggerSource, TriggerSource::Trigger1, TriggerSource::Trigger2) ||
      trigger.TriggerEdge > TriggerEdge::Falling) {
    return ErrorCode::TriggerInputInvalid;
  }
  if (axis.is_virtual()) return ErrorCode::NotForThisAxisType;
  fb.TriggerCopy = trigger;
  fb.StopModeValue = fb.StopMode;
  return take_position(fb.StopDistanceValue, fb.StopDistance, axis);
}

ErrorCode take_target(BasisMoveRecord& fb, const McObj& axis) {
  fb.DirectionValue = fb.Direction;
  if (take_position(fb.Target, fb.Position, axis) != ErrorCode::None)
    return ErrorCode::InvalidInput;
  const std::int32_t period = axis.modulo.period;
  // Without a period there is no turn to choose, so any known direction is accepted and the target
  // has no range to keep to.
  if (period == 0) {
    return fb.Direction > Direction::AutomatBeyondPeriod ? ErrorCode::InvalidInput
                                                         : ErrorCode::None;
  }
  const Direction way = without_automat(fb.Direction);
  // Only this direction may name a target outside the period. For the others a period of 3600
  // allows 0 to 3599, and 3600 itself is refused.
  if (way == Direction::BeyondPeriod) return ErrorCode::None;
  if (fb.Target < 0 || fb.Target >= period) return ErrorCode::TargetOutsidePeriod;
  return way > Direction::ShortestWay ? ErrorCode::InvalidInput : ErrorCode::None;
}

ErrorCode take_motion_inputs(BasisMoveRecord& fb, Motion motion, const McObj& axis) {
  switch (motion) {
    case Motion::Absolute: return take_target(fb, axis);
    case Motion::Additive: return take_position(fb.DistanceValue, fb.Distance, axis);
    case Motion::Velocity:
      fb.DirectionValue = fb.Direction;
      // The sign of a velocity move comes from the direction alone, hence no negative speed. A NaN
      // fails the comparison too and is refused.
      return fb.Direction <= Direction::Current && fb.Velocity >= 0 ? ErrorCode::None
                                                                    : ErrorCode::InvalidInput;
    default: return ErrorCode::None;
  }
}

// Speeds and ramps
// ---------------------------------------------------------------------------------

/// A velocity move's start entry carries its own speed. The other direction's is only kept within
/// the application's limit, and at the move's speed where a trigger stop may have to turn back.
void add_opposite_speed(ListWriter& list, const BasisMoveRecord& fb, bool trigger_stop,
                        McObj& axis) {
  const bool negative = heads_negative(fb, axis);
  const AxisPar par = negative ? AxisPar::PositiveSpeed : AxisPar::NegativeSpeed;
  const float limit = negative ? axis.positive_speed_limit : axis.negative_speed_limit;
  float& shadow = negative ? axis.basis_shadows.positive_speed : axis.basis_shadows.negative_speed;
  // With a trigger stop the opposite speed follows the move's, capped by the limit. Otherwise it
  // is only ever lowered: a limit of 500 replaces a shadow of 800 but leaves one of 300 alone.
  if (trigger_stop) {
    list.add_if_changed(par, std::min(fb.VelocityValue, limit), shadow);
  } else if (limit == 0 || limit < shadow) {
    list.add_if_changed(par, limit, shadow);
  }
}

/// The drive refuses a start while any of its basis-movement parameters is above the axis's limit,
/// even one that goes on at the present speed.
void add_corrections(ListWriter& list, McObj& axis) {
  if (axis.is_virtual()) return;
  const SpeedsAndRamps& maximum = axis.app->limits.maximum;
  const bool uses_maximum = axis.parameters.limit_set == LimitSet::Maximum;
  const SpeedsAndRamps& set = uses_maximum ? maximum : axis.app->basis.parameters;
  SpeedsAndRamps& shadows = axis.basis_shadows;

  const auto correct_speed = [&](AxisPar par, float limit, float speed, float& shadow) {
    // A limit of 0 blocks the direction, so 0 is sent rather than the configured speed.
    if (limit < shadow) list.add_if_changed(par, limit == 0 ? 0 : speed, shadow);
  };
  correct_speed(AxisPar::PositiveSpeed, axis.positive_speed_limit, set.positive_speed,
                shadows.positive_speed);
  correct_speed(AxisPar::NegativeSpeed, axis.negative_speed_limit, set.negative_speed,
                shadows.negative_speed);
  for (const auto [par, ramp] : basis_ramps) {
    // The test is against the maximum whichever set is in use; the replacement comes from the set
    // in use.
    if (shadows.*ramp > maximum.*ramp) list.add_if_changed(par, set.*ramp, shadows.*ramp);
  }
}

void add_profile(ListWriter& list, const BasisMoveRecord& fb, const BasisMoveVariant& variant,
                 McObj& axis) {
  // A halt carries its deceleration in its start entry and needs no profile.
  if (variant.motion == Motion::Halt) return;
  if (variant.motion == Motion::LeaveCoupling) return add_corrections(list, axis);

  const SpeedsAndRamps values =
      apply_limit_set(axis, {fb.VelocityValue, fb.AccelerationValue, fb.DecelerationValue});
  if (variant.motion == Motion::Velocity) {
    add_opposite_speed(list, fb, variant.trigger_stop, axis);
  } else {
    add_speeds(list, axis, values);
  }
  add_ramps(list, axis, values);
}

// The start entry
// ----------------------------------------------------------------------------------

/// How many periods (−1, 0 or 1) from the present one a target for the cam automat lies.
int periods_to_target(const McObj& axis, std::int32_t target, Direction way) {
  const McModulo& modulo = axis.modulo;
  const std::int64_t half = modulo.period / 2;
  const std::int64_t ahead = std::int64_t{target} - modulo.actual.in_period;

  // Distance by the shorter way round. With period 3600, position 3500 and target 100, `ahead` is
  // -3400, and 3400 exceeds the half, which leaves 200.
  std::int64_t distance = std::abs(ahead >= half ? modulo.period - ahead : ahead);
  if (distance > half) distance = modulo.period - distance;
  // A target that the axis has only just passed is not worth a whole turn.
  const float threshold = modulo.to_drive(axis.parameters.approach_threshold + modulo.half_unit);
  if (distance <= saturate(threshold)) way = Direction::ShortestWay;

  switch (way) {
    // In that example the target lies behind within this period, so a positive move aims at the
    // next one and travels 200 units.
    case Direction::Positive: return ahead < 0 ? 1 : 0;
    case Direction::Negative: return ahead > 0 ? -1 : 0;
    case Direction::ShortestWay: return ahead >= half ? -1 : ahead < -half ? 1 : 0;
    default: return 0;
  }
}

void add_absolute_start(ListWriter& list, BasisMoveRecord& fb, McObj& axis, TriggerStopMode mode) {
  const McModulo& modulo = axis.modulo;
  const Direction direction = fb.DirectionValue;
  fb.TargetBase = modulo.period != 0 ? modulo.actual.base : 0;

  if (is_for_automat(direction)) {
    if (modulo.period != 0) {
      const int periods = periods_to_target(axis, fb.Target, without_automat(direction));
      // Continuing the example with a base of 7200: one period on, the base becomes 10800 and the
      // entry holds 10900.
      fb.TargetBase = wrapping_add(fb.TargetBase, periods * modulo.period);
    }
    list.add(AxisPar::AutomatStartAbsoluteMove, wrapping_add(fb.TargetBase, fb.Target), mode);
  } else if (modulo.period != 0) {
    // Here the drive picks the turn itself from the direction, so the base noted above is
    // provisional until the block has asked the drive for the target.
    list.add_if_changed(AxisPar::PeriodDirection, to_underlying(direction),
                        axis.shadows.period_direction);
    list.add(AxisPar::StartPeriodicMove, fb.Target, mode);
  } else {
    list.add(AxisPar::StartAbsoluteMove, fb.Target, mode);
  }
}

void add_additive_start(ListWriter& list, BasisMoveRecord& fb, McObj& axis, TriggerStopMode mode) {
  const McModulo& modulo = axis.modulo;
  const bool has_target =
      is_one_of(axis.state, McAxisState::DiscreteMotion, McAxisState::DiscreteEventMove);
  // During a discrete movement the distance counts from the commanded target, not from where the
  // axis happens to be, so additive moves in quick succession add up in full.
  const PeriodPosition from = has_target ? modulo.commanded : modulo.actual;
  const std::int64_t reached = std::int64_t{from.in_period} + fb.DistanceValue;
  fb.TargetInPeriod = wrap(modulo.period != 0 ? reached % modulo.period : reached);
  // The base takes whatever the period split off. From 3500 with base 0, a distance of 200 and a
  // period of 3600, `reached` is 3700, the position in the period 100 and the base 3600, so the
  // entry is 3700 again.
  fb.TargetBase = wrap(from.base + reached - fb.TargetInPeriod);
  list.add(AxisPar::StartAbsoluteMove, wrapping_add(fb.TargetBase, fb.TargetInPeriod), mode);
}

void add_start(ListWriter& list, BasisMoveRecord& fb, const BasisMoveVariant& variant,
               McObj& axis) {
  const TriggerStopMode mode = !variant.trigger_stop ? TriggerStopMode::Off
                               : fb.StopModeValue    ? TriggerStopMode::BeyondTarget
                                                     : TriggerStopMode::WithinTarget;
  switch (variant.motion) {
    case Motion::Absolute: return add_absolute_start(list, fb, axis, mode);
    case Motion::Additive: return add_additive_start(list, fb, axis, mode);
    case Motion::Velocity:
      return list.add(
          heads_negative(fb, axis) ? AxisPar::StartNegativeMove : AxisPar::StartPositiveMove,
          fb.VelocityValue, mode);
    case Motion::Halt: return list.add(AxisPar::HaltWithDeceleration, fb.DecelerationValue);
    case Motion::LeaveCoupling: return list.add(AxisPar::StartMoveWithCurrentSpeed);
  }
}

}  // namespace

ErrorCode take_inputs(BasisMoveRecord& fb, const BasisMoveVariant& variant, const McObj& axis) {
  const ErrorCode error = take_motion_inputs(fb, variant.motion, axis);
  // The motion's own error takes precedence; the trigger is looked at only when the rest is valid.
  return error == ErrorCode::None && variant.trigger_stop ? take_trigger(fb, axis) : error;
}

bool heads_negative(const BasisMoveRecord& fb, const McObj& axis) {
  if (fb.DirectionValue != Direction::Current) return fb.DirectionValue == Direction::Negative;
  // Both the previous and the present speed must be negative, so an axis that stands, or whose
  // speed has just changed sign, counts as heading positive.
  return axis.last_speed < 0 && axis.app->monitor.speed < 0;
}

void add_movement(ListWriter& list, BasisMoveRecord& fb, const BasisMoveVariant& variant,
                  McObj& axis) {
  // Speed and ramps are converted at each attempt to send, unlike the target and distance, which
  // `take_inputs` has already stored.
  fb.VelocityValue = axis.modulo.to_drive(fb.Velocity);
  fb.AccelerationValue = axis.modulo.to_drive(fb.Acceleration);
  fb.DecelerationValue = axis.modulo.to_drive(fb.Deceleration);
  if (variant.motion == Motion::Halt) {
    fb.DecelerationValue = CopyDecelLimit(axis, fb.DecelerationValue);
  }

  // This needs the final deceleration, so the halt's adjustment has to come before it.
  leave_torque_mode(list, axis, fb.DecelerationValue);
  add_profile(list, fb, variant, axis);
  if (variant.trigger_stop) {
    // Source and edge share one byte as a sum; `take_trigger` has already restricted both.
    const auto event = static_cast<std::uint8_t>(to_underlying(fb.TriggerCopy.TriggerSource) +
                                                 to_underlying(fb.TriggerCopy.TriggerEdge));
    list.add_if_changed(ParId::TriggerStop, pack(fb.StopDistanceValue, event),
                        axis.shadows.trigger_stop);
  }
  // The start goes last so that the speeds, ramps and trigger settings ahead of it apply to this
  // movement.
  add_start(list, fb, variant, axis);
}

}  // namespace kvx10::mc
