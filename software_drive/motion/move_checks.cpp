#include "motion/move_checks.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

/// An axis on its way towards a software end.
struct Approach {
  bool positive;
  float speed_squared;
  float room;
};

/// Nothing if the axis stands, or if the new decelerations are no gentler than the running ones.
std::optional<Approach> approach_with_less_braking(const SpfRecord& spf, SpfRecord::Motion motion,
                                                   float positive_deceleration,
                                                   float negative_deceleration) {
  const float speed_squared = motion.speed * motion.speed;
  if (motion.speed > spf.standstill_speed &&
      positive_deceleration < spf.limits.positive_end_deceleration - epsilon) {
    return Approach{true, speed_squared, spf.ends.room_to_positive(motion.position)};
  }
  if (motion.speed < -spf.standstill_speed &&
      negative_deceleration < spf.limits.negative_end_deceleration - epsilon) {
    return Approach{false, speed_squared, spf.ends.room_to_negative(motion.position)};
  }
  return std::nullopt;
}

DriveError check_limit_switch(const GdvAxis& axis, float direction) {
  if (!limit_switch_blocks(axis, direction)) return {};
  return direction > 0.0f ? ErrorCode::MoveIntoPositiveLimitSwitch
                          : ErrorCode::MoveIntoNegativeLimitSwitch;
}

}  // namespace

SpeedsAndRamps rates_of(const GdvAxis& axis, MoveConfiguration configuration) {
  const AxisGenerator& generator = axis.generator;
  switch (configuration) {
    case MoveConfiguration::AxisLimits: return per_cycle(generator.limits, axis.cycle);
    case MoveConfiguration::Basis: return per_cycle(generator.basis, axis.cycle);
    case MoveConfiguration::Halt: return AxisGenerator::unset_rates;
    default: return generator.free_configurations[AxisGenerator::free_index(configuration)];
  }
}

ProfileLimits limits_of(const GdvAxis& axis, MoveConfiguration configuration,
                        const SpeedsAndRamps& rates) {
  if (configuration != MoveConfiguration::Basis) return ProfileLimits::of(rates);
  return {rates, axis.generator.positive_end_deceleration * axis.cycle.squared,
          axis.generator.negative_end_deceleration * axis.cycle.squared};
}

void set_move_para_cam(GdvAxis& axis) {
  const MoveConfiguration configuration = axis.generator.automat_configuration;
  axis.generator.spf.limits = limits_of(axis, configuration, rates_of(axis, configuration));
}

DriveError check_start_state(const GdvAxis& axis) {
  if (axis.controller.state == ControllerState::Stopping) return ErrorCode::MoveWhileStopping;
  if (axis.controller.state != ControllerState::On) return ErrorCode::MoveWithControllerOff;
  if (homing_active(axis)) return ErrorCode::MoveWhileHoming;
  if (axis.generator.spf.ends.active() && axis.position_encoder().homing_status.none()) {
    return ErrorCode::MoveWithoutHoming;
  }
  return {};
}

bool limit_switch_blocks(const GdvAxis& axis, float direction) {
  return axis.generator.ignore_limit_switches == 0 &&
         ((direction > 0.0f && axis.status.is_active(Input::PositiveEndSwitch)) ||
          (direction < 0.0f && axis.status.is_active(Input::NegativeEndSwitch)));
}

DriveError check_target_range(const Generator& generator, std::int64_t target) {
  if (!generator.spf.ends.active() || wrap(target) == target) return {};
  return target > 0 ? ErrorCode::TargetBeyondPositiveSwLimit
                    : ErrorCode::TargetBeyondNegativeSwLimit;
}

DriveError check_sw_hw_end_x_z(const GdvAxis& axis, IntFlo target) {
  const SpfRecord& spf = axis.generator.spf;
  const float way = spf.ends.way(spf.output_position, target);
  if (auto error = check_limit_switch(axis, way)) return error;
  if (!spf.ends.active()) return {};
  // An axis that stands beyond an end may move back towards it, but no further out.
  if (way > 0.0f && spf.ends.room_to_positive(target) < 0.0f) {
    return ErrorCode::TargetBeyondPositiveSwLimit;
  }
  if (way < 0.0f && spf.ends.room_to_negative(target) < 0.0f) {
    return ErrorCode::TargetBeyondNegativeSwLimit;
  }
  return {};
}

DriveError check_sw_hw_end_v(const GdvAxis& axis, float direction) {
  const SpfRecord& spf = axis.generator.spf;
  if (auto error = check_limit_switch(axis, direction)) return error;
  if (!spf.ends.active()) return {};
  if (direction > 0.0f && spf.output_position.whole >= spf.ends.positive) {
    return ErrorCode::TargetBeyondPositiveSwLimit;
  }
  if (direction < 0.0f && spf.output_position.whole <= spf.ends.negative) {
    return ErrorCode::TargetBeyondNegativeSwLimit;
  }
  return {};
}

DriveError check_speed_limits(const GdvAxis& axis, const ProfileLimits& limits) {
  const SpeedsAndRamps most = rates_of(axis, MoveConfiguration::AxisLimits);
  const bool exceeds = limits.rates.positive_speed > most.positive_speed ||
                       limits.rates.negative_speed > most.negative_speed;
  return exceeds ? ErrorCode::SpeedExceedsLimit : DriveError{};
}

DriveError check_acceleration_limits(const GdvAxis& axis, const ProfileLimits& limits) {
  const SpeedsAndRamps most = rates_of(axis, MoveConfiguration::AxisLimits);
  const bool exceeds = limits.rates.positive_acceleration > most.positive_acceleration ||
                       limits.rates.positive_deceleration > most.positive_deceleration ||
                       limits.rates.negative_acceleration > most.negative_acceleration ||
                       limits.rates.negative_deceleration > most.negative_deceleration;
  return exceeds ? ErrorCode::AccelerationExceedsLimit : DriveError{};
}

DriveError check_b_sw_end(const GdvAxis& axis, const ProfileLimits& limits) {
  const SpfRecord& spf = axis.generator.spf;
  if (!axis.generator.runs_basis_move() || !spf.ends.active()) return {};
  const auto approach =
      approach_with_less_braking(spf, {spf.position, spf.speed}, limits.positive_end_deceleration,
                                 limits.negative_end_deceleration);
  if (!approach) return {};

  const float deceleration =
      approach->positive ? limits.positive_end_deceleration : limits.negative_end_deceleration;
  if (approach->speed_squared <= 2.0f * deceleration * std::max(approach->room, 0.0f)) return {};
  return approach->positive ? ErrorCode::BrakingExceedsPositiveSwLimit
                            : ErrorCode::BrakingExceedsNegativeSwLimit;
}

DriveError check_move_para(const GdvAxis& axis, const ProfileLimits& planned,
                           bool against_axis_limits) {
  const ProfileLimits limits = planned.overridden(axis.generator.speed_override.factor(),
                                                  axis.generator.acceleration_override.factor());
  if (against_axis_limits) {
    if (auto error = check_acceleration_limits(axis, limits)) return error;
    if (auto error = check_speed_limits(axis, limits)) return error;
  }
  return check_b_sw_end(axis, limits);
}

DriveError check_speed_range(const GdvAxis& axis, float speed) {
  return check_range_fl(speed, 0.0f, axis.cycle.max_speed());
}

DriveError check_signed_speed_range(const GdvAxis& axis, float speed) {
  return check_range_fl(speed, -axis.cycle.max_speed(), axis.cycle.max_speed());
}

DriveError check_increase_b_sw_end(const GdvAxis& axis, float& deceleration) {
  const AxisGenerator& generator = axis.generator;
  const SpfRecord& spf = generator.spf;
  if (!spf.ends.active()) return {};
  // A jolt-limited stop takes longer, about as much as the unfiltered profile is ahead.
  const SpfRecord::Motion motion = generator.stop_jolt_time < axis.cycle.seconds
                                       ? SpfRecord::Motion{spf.output_position, spf.output_speed}
                                       : SpfRecord::Motion{spf.position, spf.speed};
  const auto approach = approach_with_less_braking(spf, motion, deceleration, deceleration);
  if (!approach) return {};

  const SpeedsAndRamps rates = rates_of(axis, MoveConfiguration::AxisLimits);
  const float most = approach->positive ? rates.positive_deceleration : rates.negative_deceleration;
  const float required =
      approach->room > epsilon ? approach->speed_squared / (2.0f * approach->room) : most;
  if (required <= deceleration) return {};
  deceleration = std::min(required, most);
  return approach->positive ? ErrorCode::DecelerationRaisedForPositiveSwLimit
                            : ErrorCode::DecelerationRaisedForNegativeSwLimit;
}

}  // namespace kvx10::gdv
