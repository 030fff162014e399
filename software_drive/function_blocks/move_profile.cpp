/*
 * Plans moves from rest to rest as three sections, a ramp up, a cruise and a ramp down, which are
 * then evaluated over time. One planner derives the duration from the limits, the other keeps a
 * given duration and counts the limits it breaks. Both work with magnitudes and put the sign of
 * the distance back into the acceleration, and a cruise may have no length.
 */
#include "function_blocks/move_profile.hpp"

#include <algorithm>
#include <cmath>

#include "cam/math/jolt_segments.hpp"

namespace kvx10::gdv {

// With speed 10 and acceleration 5, a time of 2 never reaches full speed and gives 5; a time of 6
// gives 10 * (6 - 2) = 40.
float TravelLimits::reach(float time) const {
  const float peak = time * acceleration / 2;
  return peak > speed ? speed * (time - speed / acceleration) : time * peak / 2;
}

void MoveProfile::calc_yt_poly3(float distance, TravelLimits limits) {
  const float peak = std::sqrt(std::abs(distance) * limits.acceleration);
  const float ramp_time = std::min(peak, limits.speed) / limits.acceleration;
  const float cruise_time =
      peak > limits.speed ? std::abs(distance) / limits.speed - ramp_time : 0.0f;
  const float acceleration = distance < 0.0f ? -limits.acceleration : limits.acceleration;
  JoltSegments{segments_, 0.0f, 1.0f}
      .add(ramp_time, acceleration, 0.0f)
      .cruise(cruise_time)
      .add(ramp_time, -acceleration, 0.0f);
  count_ = 3;
  duration_ = 2 * ramp_time + cruise_time;
}

int MoveProfile::calc_yt_poly7(float distance, float duration, TravelLimits limits) {
  const float length = std::abs(distance);
  const float at_full_speed = duration * limits.speed;
  const bool needs_cruise = at_full_speed < 2 * length;
  const bool is_too_fast = needs_cruise && length >= at_full_speed - negligible;
  // Ramps last as long as the speed limit lets them: 30 units in 4 s at speed 10 leave 1 s for
  // each. If even a constant full speed is too slow, thirds are used and the speed limit counts as
  // exceeded.
  const float ramp_time = is_too_fast    ? duration / 3
                          : needs_cruise ? duration - length / limits.speed
                                         : duration / 2;

  const float mean = distance / (duration - ramp_time) / ramp_time;
  const float load = std::abs(mean) / limits.acceleration;
  JoltSegments{segments_, 0.0f, 1.0f}
      .ramp(SpeedRamp::shaped(ramp_time, mean, limits.acceleration, load))
      .cruise(duration - 2 * ramp_time)
      .ramp(SpeedRamp::shaped(ramp_time, -mean, limits.acceleration, load));
  count_ = gear_sections;
  duration_ = duration;
  return (is_too_fast ? 1 : 0) + (load > 1.0f ? 1 : 0);
}

}  // namespace kvx10::gdv
