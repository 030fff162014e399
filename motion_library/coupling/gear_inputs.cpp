#include "coupling/gear_inputs.hpp"

#include <algorithm>

#include "coupling/gear_program.hpp"
#include "frame/automat/units.hpp"
#include "frame/block/limits.hpp"

namespace kvx10::mc {
namespace {

/// The acceleration of the compensation when none is given: that of the chosen limit set; with
/// none chosen the axis's own when `none_takes_own`, else `previous`.
float chosen_acceleration(const McObj& slave, float previous, bool none_takes_own) {
  LimitSet set = slave.parameters.limit_set;
  if (set == LimitSet::None && none_takes_own) {
    set = slave.is_virtual() ? LimitSet::Basis : LimitSet::Maximum;
  }
  switch (set) {
    case LimitSet::Maximum: return slave.app->limits.maximum.positive_acceleration;
    case LimitSet::Basis: return slave.app->basis.parameters.positive_acceleration;
    default: return previous;
  }
}

}  // namespace

Obstacle accept_gear_master(AxisRef master, AxisRef slave, ParId master_par_id, AxisRef& stored) {
  if (master_par_id == ParId::None) return accept_axis(master, stored);
  const ErrorCode error = axisValid(the_library, master.get(), stored.get());
  if (error == ErrorCode::None) {
    stored = master;
  } else if (master == AxisRef{}) {
    stored = slave;
  } else {
    return fail(error);
  }
  return {};
}

ErrorCode check_master_direction(const McObj* master_axis) {
  if (master_axis == nullptr) return ErrorCode::None;
  const bool counts = master_axis->controller_on() || master_axis->is_virtual();
  const bool backwards = master_axis->app->monitor.speed < -standing_speed;
  return counts && backwards ? ErrorCode::MasterVelocityInvalid : ErrorCode::None;
}

Obstacle take_gear_inputs(const McObj& master, const McObj& slave, const GearInputs& inputs,
                          GearValues values) {
  if (inputs.checks_direction) {
    if (const auto obstacle = fail_on(check_master_direction(inputs.master))) return obstacle;
  }
  if (!axesLinkable(master, slave)) return fail(ErrorCode::AxisInvalid);
  if (inputs.denominator < 1) return fail(ErrorCode::InvalidInput);

  const auto max_master_speed =
      to_drive_rate(master_units(inputs.master), inputs.master_max_velocity);
  const auto acceleration = to_drive_rate(slave.modulo, inputs.acceleration);
  const auto deceleration = to_drive_rate(slave.modulo, inputs.deceleration);
  if (!max_master_speed || !acceleration || !deceleration) return fail(ErrorCode::InvalidInput);

  const bool for_max_velocity =
      inputs.scales_with_max_velocity ? *max_master_speed != 0 : inputs.master == nullptr;
  const float scaling_speed =
      for_max_velocity ? *max_master_speed : own_limits(master).positive_speed;
  const auto factors =
      CalculateGearFactors(slave, scaling_speed, {inputs.denominator, inputs.numerator});
  if (!factors) return fail(ErrorCode::MasterVelocityInvalid);

  values.master_factor = factors->master;
  values.slave_factor = factors->slave;
  values.max_master_speed = *max_master_speed;
  values.acceleration =
      is_unset_ramp(*acceleration)
          ? chosen_acceleration(slave, values.acceleration, inputs.unset_takes_own_limits)
          : *acceleration;
  values.deceleration = CopyDecelLimit(slave, *deceleration);
  return {};
}

CouplingProgram gear_list(const McObj* master_axis, float max_master_speed, bool online) {
  const float recorded =
      master_axis != nullptr ? max_master_speed : std::max(max_master_speed, standing_speed);
  return {.max_master_speed = recorded, .online = online};
}

}  // namespace kvx10::mc
