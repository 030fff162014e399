/*
 * Keeps the PLCopen parameters of an axis in step with the limits, the basis parameters and the
 * override in its axis structure, converting drive units to user units through the axis's modulo
 * settings. Two file-local helpers convert the limits and the basis speeds and ramps; the
 * functions that take over fresh drive values, rescale after a units change or set everything up
 * are built on them. The speed limits of the movement blocks and the choice of a stop deceleration
 * stay in drive units.
 */
#include "frame/block/limits.hpp"

#include <algorithm>
#include <cmath>

namespace kvx10::mc {
namespace {

float deceleration_of(const SpeedsAndRamps& set, bool negative) {
  return negative ? set.negative_deceleration : set.positive_deceleration;
}

std::uint16_t override_word(float factor) {
  return round_saturate<std::uint16_t>(factor * Override::full);
}

constexpr float shortest_jolt_time = 0.0004f;
constexpr float no_speed_limit = 4294967296.0f;

void scale_limits(McObj& axis) {
  const McModulo& modulo = axis.modulo;
  const LimitGroup& limits = axis.app->limits;
  PlcopenParameters& to = axis.parameters;
  to.positive_software_limit = modulo.to_units(limits.positive_software_end);
  to.negative_software_limit = modulo.to_units(limits.negative_software_end);
  to.max_position_lag = modulo.to_units(limits.lag_error_stop);
  to.max_velocity_system = modulo.to_units(limits.maximum.positive_speed);
  to.max_acceleration_system = modulo.to_units(limits.maximum.positive_acceleration);
  to.max_deceleration_system = modulo.to_units(limits.maximum.positive_deceleration);
  // The application limits start as copies of the system limits, so each run overwrites an
  // application limit that was set apart.
  to.max_velocity_application = to.max_velocity_system;
  to.max_acceleration_application = to.max_acceleration_system;
  to.max_deceleration_application = to.max_deceleration_system;
}

void scale_basis(McObj& axis) {
  using Set = SpeedsAndRamps;
  for (const auto value :
       {&Set::positive_speed, &Set::negative_speed, &Set::positive_acceleration,
        &Set::positive_deceleration, &Set::negative_acceleration, &Set::negative_deceleration}) {
    axis.parameters.basis.*value = axis.modulo.to_units(axis.app->basis.parameters.*value);
  }
}

}  // namespace

// On a real axis with the set Maximum and a maximum of 5000, a request of 8000 gives 5000, 3000
// stays 3000, and 0 or infinity gives 5000. A limit set outside the three named below hands the
// request back untouched, even 0.
float CopyDecelLimit(const McObj& axis, float requested) {
  const LimitSet chosen = axis.parameters.limit_set;
  if (!is_one_of(chosen, LimitSet::Maximum, LimitSet::Basis, LimitSet::None)) return requested;

  // With None the positive side counts whatever the direction; a last speed of 0 also takes the
  // positive side.
  const bool negative = chosen != LimitSet::None && axis.last_speed < 0;
  const float maximum = deceleration_of(axis.app->limits.maximum, negative);
  // A virtual axis is held to the maximum only when that set is chosen.
  const bool has_maximum = chosen == LimitSet::Maximum || !axis.is_virtual();
  // A deceleration that is no number or infinite is none: it takes the limit as 0 does, so that a
  // stop ends.
  if (!is_unset_ramp(requested) && std::isfinite(requested)) {
    return has_maximum && !(requested <= maximum) ? maximum : requested;
  }
  const bool takes_maximum = has_maximum && chosen != LimitSet::Basis;
  return takes_maximum ? maximum : deceleration_of(axis.app->basis.parameters, negative);
}

void SetOverride(McObj& axis, float velocity_factor, float acceleration_factor) {
  axis.app->basis.override = {override_word(velocity_factor), override_word(acceleration_factor)};
  axis.parameters.velocity_override = velocity_factor * Override::full;
}

void scale_plcopen_limits(McObj& axis) {
  scale_limits(axis);
  scale_basis(axis);
}

void take_limits(McObj& axis) {
  const LimitGroup& limits = axis.app->limits;
  scale_limits(axis);
  // The floor under the jolt time keeps a time of 0 from dividing by zero: 1000 over 0.0004 gives
  // 2500000 before conversion.
  axis.parameters.max_jerk = axis.modulo.to_units(limits.maximum.positive_acceleration /
                                                  std::max(limits.jolt_time, shortest_jolt_time));
  axis.positive_speed_limit = axis.is_virtual() ? no_speed_limit : limits.maximum.positive_speed;
  axis.negative_speed_limit = axis.is_virtual() ? no_speed_limit : limits.maximum.negative_speed;
}

void take_basis_parameters(McObj& axis) {
  axis.parameters.velocity_override = axis.app->basis.override.speed;
  scale_basis(axis);
  // The shadows stay in drive units, unlike the values converted just above.
  axis.basis_shadows = axis.app->basis.parameters;
}

void setPLCopenParameters(McObj& axis) {
  scale_plcopen_limits(axis);
  PlcopenParameters& to = axis.parameters;
  to.positive_limit_enabled = to.negative_limit_enabled = to.lag_monitoring_enabled = true;
  to.actual_velocity = axis.modulo.to_units(axis.app->monitor.speed);
  to.commanded_velocity = 0;
  to.velocity_override = axis.app->basis.override.speed;
  to.cyclic_position_interpolation = 2;
  to.cyclic_velocity_interpolation = 1;
  to.limit_set = LimitSet::None;
  to.stop_setting = PlcopenParameters::stop_with_block_deceleration;
  to.software_end_mode = 0;
  to.half_encoder_range = 0;
}

}  // namespace kvx10::mc
