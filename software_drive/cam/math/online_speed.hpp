// The online speed compensation: brings a slave to a gear ratio without planning ahead, so the
// master may do anything meanwhile. Speeds are per cycle, accelerations per cycle squared.
#pragma once

#include "cam/math/compensation_gear.hpp"
#include "runtime/cycle_time.hpp"

namespace kvx10::gdv {

struct SlaveMotion {
  float speed = 0.0f;
  float acceleration = 0.0f;
};

class OnlineSpeed {
 public:
  OnlineSpeed() = default;
  /// `master_increment` is the master's last step, from which its acceleration is judged.
  OnlineSpeed(SlaveMotion motion, float ratio, float master_increment, const GearLimits& limits,
              const CycleTime& cycle);

  /// A cycle in which the master's step is not known yet.
  void coast(float master_increment);

  /// A cycle in which the master moved by `master_increment`. True once the ratio is reached.
  bool follow(float master_increment);

  /// How far the slave moves in this cycle.
  float speed() const { return motion_.speed; }

 private:
  SlaveMotion motion_;
  float ratio_ = 0.0f;
  float target_ = 0.0f;
  float max_acceleration_ = 0.0f;
  float jolt_ = 0.0f;  ///< the largest change of the acceleration in one cycle
};

}  // namespace kvx10::gdv
