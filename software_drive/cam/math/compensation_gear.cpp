/*
 * Plans how a slave changes speed while the master travels on, and writes the plan as cam
 * polynomials. For `init_compgear`, `scaled` turns speeds into distances, `plan_cruise` picks the
 * cruise and its acceleration, and `JoltSegments` lays down ramp, cruise and ramp.
 * `init_compgear_v` writes one ramp, timed by a distance or by the limits. The functions at the
 * end only calculate what the limits allow and write no records.
 */
#include "cam/math/compensation_gear.hpp"

#include <algorithm>
#include <cmath>

#include "cam/math/jolt_segments.hpp"

namespace kvx10::gdv {
namespace {

constexpr float square(float x) { return x * x; }

float phase_ratio(const GearLimits& limits) { return limits.acceleration1 / limits.acceleration2; }

/// A gear measured in its own duration: every speed is the distance that it covers in that time,
/// which makes the slave distance the mean speed.
struct ScaledGear {
  float duration;
  float mean;
  float start;
  float end;
  float max;
  float min;
  float ratio;  ///< of the first phase's acceleration to the second's
};

ScaledGear scaled(const CompGearPars& gear) {
  // The floor keeps a master distance of 0 from giving a duration of 0, by which later steps
  // divide.
  const float duration = std::max(gear.master_distance / gear.master_speed, negligible);
  const float ratio = phase_ratio(gear.limits);
  return {.duration = duration,
          .mean = gear.slave_distance,
          .start = gear.start_speed * duration,
          .end = gear.end_speed * duration,
          .max = gear.limits.max_speed * duration,
          .min = gear.limits.min_speed * duration,
          .ratio = std::abs(ratio - 1.0f) < negligible ? 1.0f : ratio};
}

GearLimit check_boundary_speeds(const ScaledGear& g) {
  if (std::abs(g.end) > std::max(g.max, std::abs(g.start))) return GearLimit::EndSpeed;
  return std::abs(g.start) > g.max ? GearLimit::StartSpeed : GearLimit::None;
}

/// The speed at which the two ramps meet when there is no cruise between them.
float peak_speed(const ScaledGear& g) {
  // The ramps fill the duration and cover the mean, which leaves (ratio + 1) * (peak - mean)^2 =
  // (start - mean)^2 + ratio * (end - mean)^2. From 0 to 0 with mean 10 and ratio 1 the spread is
  // 10 and the peak 20.
  const float spread =
      std::sqrt((square(g.start - g.mean) + g.ratio * square(g.end - g.mean)) / (g.ratio + 1.0f));
  return g.start + g.end <= 2 * g.mean ? g.mean + spread : g.mean - spread;
}

struct Cruise {
  float speed;         ///< scaled
  float acceleration;  ///< the mean of the first ramp, in units per second squared
  GearLimit exceeded;
};

Cruise cruise_at(const ScaledGear& g, float speed, GearLimit exceeded = GearLimit::None) {
  // Against cruising throughout, the ramps lose the distance speed - mean, which fixes the
  // acceleration. At speed 15, from 0 to 0 with mean 10 and duration 1, it is 450 / 10 = 45, and
  // each ramp takes a third of the time. Below the mean it is negative.
  float divisor = 2 * square(g.duration) * (speed - g.mean);
  if (std::abs(divisor) < negligible) divisor = negligible;
  return {speed, (square(speed - g.start) + g.ratio * square(speed - g.end)) / divisor, exceeded};
}

Cruise plan_cruise(const ScaledGear& g) {
  // The band of speeds allowed always takes in the start speed and the end speed.
  const float fastest = std::max({g.max, std::abs(g.start), std::abs(g.end)});
  const float lower = g.mean >= 0.0f ? std::min({g.start, g.end, g.min}) : -fastest;
  const float upper = g.mean >= 0.0f ? fastest : std::max({g.start, g.end, g.min});

  const float peak = peak_speed(g);
  // For a bound on the wrong side of the mean, where no cruise within it could cover the distance.
  // With peak 20, mean 10 and `upper` 8 the cruise runs at 15 and SpeedTooHigh is reported.
  const float compromise = (peak + g.mean) / 2;
  if (peak > upper) {
    return upper < g.mean ? cruise_at(g, compromise, GearLimit::SpeedTooHigh) : cruise_at(g, upper);
  }
  if (peak < lower) {
    return lower > g.mean ? cruise_at(g, compromise, GearLimit::SpeedTooLow) : cruise_at(g, lower);
  }
  return {peak, (peak - g.start + g.ratio * (peak - g.end)) / square(g.duration), GearLimit::None};
}

/// The quickest ramp that the acceleration limit and the jolt time allow, as a magnitude.
SpeedRamp quickest_ramp(float speed_change, const GearLimits& limits) {
  const float shortest = speed_change / limits.acceleration1;
  if (shortest >= limits.jolt_time) {
    return {limits.jolt_time, shortest - limits.jolt_time, limits.acceleration1};
  }
  // The change is too small to reach the limit, so the acceleration rises and falls without a
  // hold. A change of 10 at limit 100 and jolt time 0.4 gives a rise of 0.2 and a peak of 50.
  const float jolt_time = std::sqrt(shortest * limits.jolt_time);
  return {.jolt_time = jolt_time,
          .peak = jolt_time * limits.acceleration1 / std::max(limits.jolt_time, negligible)};
}

/// How long a speed transition is to last; nothing when it is to be as quick as it can.
std::optional<float> transition_time(TransitionBy type, const CompGearPars& gear) {
  const float speed_sum = gear.start_speed + gear.end_speed;
  if (type == TransitionBy::MasterDistance) {
    return std::max(gear.master_distance / gear.master_speed, negligible);
  }
  if (type == TransitionBy::SlaveDistance && std::abs(speed_sum) >= negligible) {
    // A symmetric ramp averages its two speeds, so going from 0 to 10 over 20 units takes 4 s.
    return std::max(std::abs(2 * gear.slave_distance / speed_sum), negligible);
  }
  return std::nullopt;
}

GearLimit check_speeds(const CompGearPars& gear) {
  if (std::abs(gear.end_speed) > gear.limits.max_speed) return GearLimit::EndSpeed;
  return std::abs(gear.start_speed) > gear.limits.max_speed ? GearLimit::StartSpeed
                                                            : GearLimit::None;
}

CompGearPars mirrored(CompGearPars gear) {
  // The limits are not mirrored, `min_speed` included; the functions that are given a mirrored
  // gear do not read it.
  gear.slave_distance = -gear.slave_distance;
  gear.start_speed = -gear.start_speed;
  gear.end_speed = -gear.end_speed;
  return gear;
}

/// The distance that the two ramps lose against running at the maximum speed throughout.
float ramp_loss(const CompGearPars& gear) {
  // With maximum 10, both accelerations 5 and standstill at both ends, each ramp lasts 2 s and
  // loses 10 units, 20 together.
  const float max = gear.limits.max_speed;
  return (phase_ratio(gear.limits) * square(max - gear.end_speed) +
          square(max - gear.start_speed)) /
         (2 * gear.limits.acceleration1);
}

}  // namespace

GearLimit init_compgear(const CompGearPars& gear, std::span<CamPolynomial, gear_sections> records) {
  const ScaledGear g = scaled(gear);
  const Cruise cruise = plan_cruise(g);

  const float speed_gain = cruise.acceleration * g.duration;
  const float time_per_speed = 1.0f / (std::abs(speed_gain) < negligible ? negligible : speed_gain);
  // When the slave dips below its boundary speeds, both the difference and the gain are negative,
  // so the time still comes out positive.
  const float time1 = (cruise.speed - g.start) * time_per_speed;
  const float time2 = g.ratio * (cruise.speed - g.end) * time_per_speed;

  const float limit1 = gear.limits.acceleration1;
  const float limit2 = g.ratio == 1.0f ? limit1 : gear.limits.acceleration2;
  // One load serves both ramps, because the second ramp's mean and its limit are both the first
  // one's divided by `ratio`.
  const float load = std::abs(cruise.acceleration) / limit1;
  JoltSegments{records, gear.start_speed, gear.master_speed}
      .ramp(SpeedRamp::shaped(time1, cruise.acceleration, limit1, load))
      .cruise(g.duration - time1 - time2)
      .ramp(SpeedRamp::shaped(time2, -cruise.acceleration / g.ratio, limit2, load));

  if (std::abs(cruise.acceleration) - limit1 > negligible) return GearLimit::Acceleration;
  return cruise.exceeded != GearLimit::None ? cruise.exceeded : check_boundary_speeds(g);
}

SpeedTransition init_compgear_v(TransitionBy type, const CompGearPars& gear,
                                std::span<CamPolynomial, transition_sections> records) {
  const float change = gear.end_speed - gear.start_speed;
  GearLimit exceeded = check_speeds(gear);
  SpeedRamp ramp;
  if (const auto time = transition_time(type, gear)) {
    const float limit = gear.limits.acceleration1;
    const float load = std::abs(change) / limit / *time;
    // At exactly 1 the ramp still keeps to the limit but has no time left for the jolt, and that
    // already counts as exceeded.
    if (load >= 1.0f) exceeded = GearLimit::Acceleration;
    ramp = SpeedRamp::shaped(*time, change / *time, limit, load);
  } else {
    // Between opposite speeds the slave comes back to where it was, however long it takes.
    if (type == TransitionBy::SlaveDistance && std::abs(gear.slave_distance) > negligible) {
      exceeded = GearLimit::SlaveDistance;
    }
    ramp = quickest_ramp(std::abs(change), gear.limits);
    ramp.peak = std::copysign(ramp.peak, change);
  }
  JoltSegments segments{records, gear.start_speed, gear.master_speed};
  segments.ramp(ramp);
  return {exceeded, segments.master_length(), segments.slave_length()};
}

std::optional<float> sx_min_compgear(const CompGearPars& gear) {
  if (gear.slave_distance < 0.0f) return sx_min_compgear(mirrored(gear));
  const auto& [master_distance, distance, start, end, master_speed, limits] = gear;
  if (check_speeds(gear) != GearLimit::None || limits.max_speed < negligible) return std::nullopt;

  const float ratio = phase_ratio(limits);
  const float peak = std::sqrt(
      (square(start) + 2 * limits.acceleration1 * distance + ratio * square(end)) / (ratio + 1.0f));
  // Above the maximum a cruise is needed. For 40 units with maximum 10, accelerations 5 and
  // standstill at both ends the peak would be 14.1, and the time is (40 + 20) / 10 = 6 s.
  if (peak > limits.max_speed)
    return master_speed / limits.max_speed * (distance + ramp_loss(gear));
  // A peak below a boundary speed would need a ramp of negative time.
  if (start > peak || end > peak) return std::nullopt;
  return master_speed / limits.acceleration1 * (peak - start + ratio * (peak - end));
}

std::optional<float> sy_pos_max_compgear(const CompGearPars& gear) {
  const auto& [master_distance, slave_distance, start, end, master_speed, limits] = gear;
  if (check_speeds(gear) != GearLimit::None) return std::nullopt;

  const float duration = master_distance / master_speed;
  const float ratio = phase_ratio(limits);
  // Here the time is given and the distance sought. With maximum 10, accelerations 5 and
  // standstill at both ends, 6 s give a peak of 15, so the result is 10 * 6 - 20 = 40 units.
  const float peak = (start + duration * limits.acceleration1 + ratio * end) / (ratio + 1.0f);
  if (peak > limits.max_speed) return limits.max_speed * duration - ramp_loss(gear);
  if (start > peak || end > peak) return std::nullopt;
  const float distance = (square(peak) - square(start) + ratio * (square(peak) - square(end))) /
                         (2 * limits.acceleration1);
  return distance < 0.0f ? std::nullopt : std::optional{distance};
}

std::optional<float> sy_neg_max_compgear(const CompGearPars& gear) {
  const auto distance = sy_pos_max_compgear(mirrored(gear));
  return distance ? std::optional{-*distance} : std::nullopt;
}

}  // namespace kvx10::gdv
