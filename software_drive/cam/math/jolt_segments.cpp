/*
 * Turns ramps into cubic polynomials, one for each segment of constant jolt, with the speed and
 * both lengths carried from one `add` to the next.
 */
#include "cam/math/jolt_segments.hpp"

#include <cmath>

namespace kvx10::gdv {

SpeedRamp SpeedRamp::shaped(float duration, float mean, float limit, float load) {
  if (load > 1.0f) return {.hold_time = duration, .peak = mean};
  if (load < 0.5f) return {.jolt_time = duration / 2, .peak = 2 * mean};
  // Rise and fall together count as one jolt time at the limit: duration 1, limit 10 and mean 8
  // give jolt times of 0.2 and a hold of 0.6.
  const float jolt_time = duration * (1.0f - load);
  return {jolt_time, duration - 2 * jolt_time, std::copysign(limit, mean)};
}

JoltSegments& JoltSegments::ramp(const SpeedRamp& ramp) {
  const float jolt = ramp.jolt_time < negligible ? 0.0f : ramp.peak / ramp.jolt_time;
  return add(ramp.jolt_time, 0.0f, jolt)
      .add(ramp.hold_time, ramp.peak, 0.0f)
      .add(ramp.jolt_time, ramp.peak, -jolt);
}

JoltSegments& JoltSegments::add(float duration, float acceleration, float jolt) {
  const float v = master_speed_;
  master_length_ += v * duration;
  records_[count_++] = {.A0 = slave_length_,
                        .A1 = speed_ / v,
                        .A2 = acceleration / (2 * v * v),
                        .A3 = jolt / (6 * v * v * v),
                        .SectionEnd = master_length_};
  // The position needs the speed at the segment's start, so it is advanced before the speed.
  slave_length_ += duration * (speed_ + duration * (acceleration / 2 + duration * jolt / 6));
  speed_ += duration * (acceleration + duration * jolt / 2);
  return *this;
}

}  // namespace kvx10::gdv
