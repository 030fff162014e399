/*
 * Steers the slave's speed towards a gear ratio cycle by cycle, limiting acceleration and jolt,
 * with motion and target kept between the calls.
 */
#include "cam/math/online_speed.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "motion/braking.hpp"

namespace kvx10::gdv {

// A jolt time of 4 cycles lets the acceleration change by a quarter of its maximum per cycle, one
// shorter than a cycle by all of it.
OnlineSpeed::OnlineSpeed(SlaveMotion motion, float ratio, float master_increment,
                         const GearLimits& limits, const CycleTime& cycle)
    : motion_{motion},
      ratio_{ratio},
      target_{ratio * master_increment},
      max_acceleration_{limits.acceleration1 * cycle.squared},
      jolt_{cycle.seconds > limits.jolt_time
                ? max_acceleration_
                : cycle.seconds * max_acceleration_ / limits.jolt_time} {}

void OnlineSpeed::coast(float master_increment) {
  motion_.speed += motion_.acceleration;
  // Kept current because the next `follow` takes the target's acceleration from the difference to
  // it.
  target_ = ratio_ * master_increment;
}

bool OnlineSpeed::follow(float master_increment) {
  const float previous_target = std::exchange(target_, ratio_ * master_increment);
  const float target_acceleration = target_ - previous_target;
  const float gap = target_ - motion_.speed;
  if (std::abs(gap) < jolt_) {
    motion_ = {target_, target_acceleration};
    return true;
  }
  // Closing a gap in speed with limited jolt is the same task as stopping at a position with
  // limited acceleration.
  const float closing = std::copysign(stop_speed(std::abs(gap), jolt_), gap);
  const float wanted =
      std::clamp(closing + target_acceleration, -max_acceleration_, max_acceleration_);
  // With `jolt_` 1, an acceleration of 2 and 5 wanted, this cycle gets 3.
  motion_.acceleration += std::clamp(wanted - motion_.acceleration, -jolt_, jolt_);
  motion_.speed += motion_.acceleration;
  return false;
}

}  // namespace kvx10::gdv
