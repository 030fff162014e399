// The profile: one step of a movement with limited speed and acceleration.
//
// Each cycle the speed changes by at most one acceleration step, and never exceeds the speed from
// which the target and the software ends can still be reached without overshoot. Speeds are in
// units per cycle and accelerations in units per cycle², unless said otherwise.
#pragma once

#include <cstdint>
#include <utility>

#include <kvx10/axis/parameters.hpp>
#include <kvx10/gdv/int_flo.hpp>

#include "motion/jolt_filter.hpp"
#include "motion/software_ends.hpp"
#include "runtime/cycle_time.hpp"

namespace kvx10::gdv {

/// Converts from units/s and units/s².
SpeedsAndRamps per_cycle(const SpeedsAndRamps& rates, const CycleTime& cycle);

/// The members of `SpeedsAndRamps` that apply while moving in one direction.
struct RatesInDirection {
  float SpeedsAndRamps::*speed;
  float SpeedsAndRamps::*deceleration;
};

/// A speed of 0 counts as positive.
constexpr RatesInDirection rates_in_direction(float speed) {
  if (speed >= 0.0f)
    return {&SpeedsAndRamps::positive_speed, &SpeedsAndRamps::positive_deceleration};
  return {&SpeedsAndRamps::negative_speed, &SpeedsAndRamps::negative_deceleration};
}

struct ProfileLimits {
  /// Brakes at the software ends as anywhere else.
  static ProfileLimits of(const SpeedsAndRamps& rates) {
    return {rates, rates.positive_deceleration, rates.negative_deceleration};
  }

  ProfileLimits overridden(float speed_factor, float acceleration_factor) const;

  SpeedsAndRamps rates{};
  float positive_end_deceleration = 0;
  float negative_end_deceleration = 0;
};

enum class ProfileMode : std::uint8_t {
  Speed,         ///< Runs at `set_speed`; ends when that is commanded to 0.
  CyclicSpeed,   ///< Runs at `speed_input` times `set_speed`.
  Position,      ///< Goes to `target` and ends there.
  CyclicTarget,  ///< Goes to each `next_target` as if it stood still.
  MovingTarget,  ///< Catches up with `next_target` and moves along with it.
};

enum class StepResult : std::uint8_t { Running, Finished, AtPositiveEnd, AtNegativeEnd };

/// The working record of a generator.
class SpfRecord {
 public:
  /// Takes over `jolt_time`, which may only change while no movement runs.
  void init_axlim_t_jolt(const CycleTime& cycle);

  /// Starts from the output position and speed. With `keep_filter`, a running filter goes on.
  void begin(bool filtered, bool keep_filter);

  /// Turns the movement into one that ends at `position`, without touching the filter.
  void head_for(IntFlo position);

  /// Advances the position and the output by one cycle.
  StepResult spf_cycle();

  /// Brakes `next`, a position that is to be passed on directly, before it passes a software end.
  /// Braking also sets the output speed.
  StepResult spf_sw_end(IntFlo& next);

  /// Takes an output position that was set directly.
  void pass_on(IntFlo position) { pass_on(position, travel(output_position, position)); }

  /// The same, where the caller has already measured `speed`, the way from the output position.
  void pass_on(IntFlo position, float speed) {
    output_position = position;
    output_acceleration = speed - std::exchange(output_speed, speed);
  }

  void halt_output() { output_speed = output_acceleration = 0; }

  /// Where and how fast the unfiltered profile would be if a filtered movement began now.
  struct Motion {
    IntFlo position;
    float speed;
  };
  Motion unfiltered_motion(bool filter_runs) const;

  IntFlo output_position;
  float output_speed = 0;
  float output_acceleration = 0;
  IntFlo position;  ///< Before the jolt filter.
  float speed = 0;  ///< Before the jolt filter.

  ProfileMode mode = ProfileMode::Speed;
  IntFlo target;
  IntFlo next_target;         ///< Becomes the target after one more step.
  float speed_input = 0;      ///< units/s
  float commanded_speed = 0;  ///< Before the override; with a moving target, that target's speed.
  float set_speed = 0;
  ProfileLimits limits;  ///< With the override.

  SoftwareEnds ends;
  SoftwareEndMode end_handling = SoftwareEndMode::Ignored;  ///< Of the running movement.

  float standstill_speed = 0;  ///< Anything slower counts as standing.
  float jolt_time = 0;         ///< s
  bool filter_on = false;

 private:
  /// How far the speed may rise and fall in this cycle.
  struct SpeedChange {
    float rise;
    float fall;
  };

  float desired_speed(SpeedChange& change);
  float speed_to_standing_target(SpeedChange& change);
  float speed_to_moving_target();
  float limit_at_ends(float desired, SpeedChange& change);
  void change_speed(float speed_change);
  void write_output(float speed_change);
  bool at_rest_for_good() const;
  StepResult finish();

  float end_stop_speed_ = 0;
  bool cut_at_positive_end_ = false;
  bool cut_at_negative_end_ = false;
  std::int32_t settling_cycles_ = 0;  ///< Of standstill, until the filter has caught up.
  double lost_speed_change_ = 0;      ///< Of the steps that rounding took from `speed`.
  JoltFilter filter_;
};

}  // namespace kvx10::gdv
