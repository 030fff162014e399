#include "motion/profile.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "motion/braking.hpp"

namespace kvx10::gdv {
namespace {

constexpr double standstill_units_per_second = 0.1;
constexpr float in_position_window = 0.1f;

/// Lets the profile make up for rounding errors while it brakes towards a target.
constexpr float braking_margin = 1.01f;

SpeedsAndRamps scaled(const SpeedsAndRamps& rates, float speed_factor, float ramp_factor) {
  return {rates.positive_speed * speed_factor,       rates.negative_speed * speed_factor,
          rates.positive_acceleration * ramp_factor, rates.positive_deceleration * ramp_factor,
          rates.negative_acceleration * ramp_factor, rates.negative_deceleration * ramp_factor};
}

}  // namespace

SpeedsAndRamps per_cycle(const SpeedsAndRamps& rates, const CycleTime& cycle) {
  return scaled(rates, cycle.seconds, cycle.squared);
}

ProfileLimits ProfileLimits::overridden(float speed_factor, float acceleration_factor) const {
  return {scaled(rates, speed_factor, acceleration_factor),
          positive_end_deceleration * acceleration_factor,
          negative_end_deceleration * acceleration_factor};
}

void SpfRecord::init_axlim_t_jolt(const CycleTime& cycle) {
  standstill_speed = static_cast<float>(standstill_units_per_second * double{cycle.seconds});
  filter_.set_jolt_cycles(saturate(jolt_time * cycle.inverse));
  speed = output_speed;
  position = filter_.init_ruck_filter(output_position, output_speed);
}

void SpfRecord::begin(bool filtered, bool keep_filter) {
  if (!(filtered && keep_filter && filter_on)) {
    speed = output_speed;
    position = filtered ? filter_.init_ruck_filter(output_position, output_speed) : output_position;
  }
  filter_on = filtered && filter_.length() > 1;
  settling_cycles_ = filtered ? filter_.length() : 0;
  lost_speed_change_ = 0;
  cut_at_positive_end_ = cut_at_negative_end_ = false;
}

void SpfRecord::head_for(IntFlo new_target) {
  mode = ProfileMode::Position;
  target = next_target = new_target;
  settling_cycles_ = filter_.length();
}

SpfRecord::Motion SpfRecord::unfiltered_motion(bool filter_runs) const {
  if (filter_runs) return {position, speed};
  return {filter_.inv_ruck_filter_x(output_position, output_speed), output_speed};
}

StepResult SpfRecord::spf_cycle() {
  const SpeedsAndRamps& rates = limits.rates;
  SpeedChange change = speed >= 0.0f
                           ? SpeedChange{rates.positive_acceleration, rates.positive_deceleration}
                           : SpeedChange{rates.negative_deceleration, rates.negative_acceleration};

  float desired = desired_speed(change);
  // A cyclic input that is not a number brakes the axis instead of ruining its position.
  if (std::isnan(desired)) desired = 0.0f;
  desired = std::clamp(desired, -rates.negative_speed, rates.positive_speed);
  if (is_one_of(end_handling, SoftwareEndMode::Active, SoftwareEndMode::Braking)) {
    desired = limit_at_ends(desired, change);
  }

  const float speed_change = std::clamp(desired - speed, -change.fall, change.rise);
  change_speed(speed_change);
  position += speed;
  write_output(speed_change);

  if (std::abs(speed) >= standstill_speed || !at_rest_for_good()) return StepResult::Running;
  settling_cycles_ = std::max(settling_cycles_ - 1, 0);
  return settling_cycles_ > 0 ? StepResult::Running : finish();
}

float SpfRecord::desired_speed(SpeedChange& change) {
  // A speed move, which may run endlessly, is told apart with a single test.
  if (mode == ProfileMode::Speed) return set_speed;
  switch (mode) {
    case ProfileMode::CyclicSpeed: return speed_input * set_speed;
    case ProfileMode::MovingTarget: return speed_to_moving_target();
    default: return speed_to_standing_target(change);
  }
}

float SpfRecord::speed_to_standing_target(SpeedChange& change) {
  const float distance = ends.way(position, std::exchange(target, next_target));
  const bool forwards = speed >= 0.0f;
  const float deceleration = forwards ? change.fall : change.rise;
  (forwards ? change.fall : change.rise) = deceleration * braking_margin;
  const float top_speed = limits.rates.*rates_in_direction(distance).speed;
  if (far_from_braking(std::abs(distance), top_speed, deceleration)) {
    return std::copysign(top_speed, distance);
  }
  return stop_speed(distance, distance < 0.0f ? -deceleration : deceleration);
}

float SpfRecord::speed_to_moving_target() {
  const float distance = ends.way(position, target);
  const float target_speed = travel(std::exchange(target, next_target), next_target);
  const float target_acceleration = target_speed - std::exchange(commanded_speed, target_speed);

  // The gap closes with what the target's own acceleration leaves of the deceleration.
  const float deceleration = limits.rates.*rates_in_direction(speed).deceleration;
  const float closing = distance >= 0.0f ? std::max(target_acceleration + deceleration, epsilon)
                                         : std::min(target_acceleration - deceleration, -epsilon);
  return target_speed + stop_speed(distance, closing);
}

float SpfRecord::limit_at_ends(float desired, SpeedChange& change) {
  const bool forwards = desired >= 0.0f;
  const float room = forwards ? ends.room_to_positive(position) : ends.room_to_negative(position);
  const float deceleration =
      forwards ? limits.positive_end_deceleration : limits.negative_end_deceleration;
  end_stop_speed_ = far_from_braking(room, std::abs(desired) + standstill_speed, deceleration)
                        ? max_real
                        : stop_speed_within(room, deceleration);

  if (desired > end_stop_speed_) {
    cut_at_positive_end_ = true;
    change.fall = std::max(change.fall, deceleration);
    return end_stop_speed_;
  }
  if (desired < -end_stop_speed_) {
    cut_at_negative_end_ = true;
    change.rise = std::max(change.rise, deceleration);
    return -end_stop_speed_;
  }
  return desired;
}

void SpfRecord::change_speed(float speed_change) {
  if (lost_speed_change_ == 0) {
    const float changed = speed + speed_change;
    if (double{changed} - double{speed} == double{speed_change}) {
      speed = changed;
      return;
    }
  }
  // At a high speed an acceleration step is rounded to the float steps of the speed, or vanishes,
  // and the ramp would never end. What rounding takes away or adds is carried into the next step,
  // so that the steps add up.
  const double step = double{speed_change} + lost_speed_change_;
  const float changed = static_cast<float>(double{speed} + step);
  lost_speed_change_ = step - (double{changed} - double{speed});
  speed = changed;
}

void SpfRecord::write_output(float speed_change) {
  if (filter_on) return pass_on(filter_.step(position));
  output_position = position;
  output_speed = speed;
  output_acceleration = speed_change;
}

/// Whether a profile that stands still has nowhere left to go.
bool SpfRecord::at_rest_for_good() const {
  const bool reports_ends = end_handling == SoftwareEndMode::Active;
  switch (mode) {
    case ProfileMode::Position: return std::abs(ends.way(position, target)) < in_position_window;
    case ProfileMode::CyclicTarget:
    case ProfileMode::MovingTarget: return reports_ends && end_stop_speed_ < standstill_speed;
    default:
      return std::abs(commanded_speed) <= epsilon ||
             (reports_ends && (cut_at_positive_end_ || cut_at_negative_end_));
  }
}

StepResult SpfRecord::finish() {
  halt_output();
  if (mode == ProfileMode::Position) {
    position = output_position = target;
    return StepResult::Finished;
  }
  if (cut_at_positive_end_) return StepResult::AtPositiveEnd;
  if (cut_at_negative_end_) return StepResult::AtNegativeEnd;
  const bool follows = is_one_of(mode, ProfileMode::CyclicTarget, ProfileMode::MovingTarget);
  return follows ? StepResult::Running : StepResult::Finished;
}

StepResult SpfRecord::spf_sw_end(IntFlo& next) {
  const bool forwards = output_speed >= 0.0f;
  const float room = forwards ? ends.room_to_positive(position) : ends.room_to_negative(position);
  const float deceleration =
      forwards ? limits.rates.positive_deceleration : limits.rates.negative_deceleration;
  // Mostly the end lies far ahead, which the bound shows without the stop speed.
  if (far_from_braking(room, std::abs(output_speed), deceleration)) return StepResult::Running;
  const float allowed = stop_speed_within(room, deceleration);
  if (std::abs(output_speed) <= allowed) return StepResult::Running;

  output_speed = forwards ? allowed : -allowed;
  next = position + output_speed;
  if (allowed >= standstill_speed) return StepResult::Running;
  return forwards ? StepResult::AtPositiveEnd : StepResult::AtNegativeEnd;
}

}  // namespace kvx10::gdv
