#include "single_axis/movement/speed_entries.hpp"

namespace kvx10::mc {
namespace {

constexpr float slowest_speed = 0.5f;

const SpeedsAndRamps* chosen_limit_set(const McObj& axis) {
  switch (axis.parameters.limit_set) {
    case LimitSet::Maximum: return &axis.app->limits.maximum;
    case LimitSet::Basis: return &axis.app->basis.parameters;
    default: return nullptr;
  }
}

}  // namespace

SpeedsAndRamps apply_limit_set(const McObj& axis, const Profile& profile) {
  const auto [velocity, acceleration, deceleration] = profile;
  SpeedsAndRamps values{velocity, velocity, acceleration, deceleration, acceleration, deceleration};
  const SpeedsAndRamps* set = chosen_limit_set(axis);
  if (set == nullptr) return values;

  if (velocity <= slowest_speed) {
    values.positive_speed = set->positive_speed;
    values.negative_speed = set->negative_speed;
  }
  if (is_unset_ramp(acceleration)) {
    values.positive_acceleration = set->positive_acceleration;
    values.negative_acceleration = set->negative_acceleration;
  }
  if (is_unset_ramp(deceleration)) {
    values.positive_deceleration = set->positive_deceleration;
    values.negative_deceleration = set->negative_deceleration;
  }
  return values;
}

void add_speeds(ListWriter& list, McObj& axis, const SpeedsAndRamps& values) {
  const float positive = axis.positive_speed_limit == 0 ? 0 : values.positive_speed;
  const float negative = axis.negative_speed_limit == 0 ? 0 : values.negative_speed;
  list.add_if_changed(AxisPar::PositiveSpeed, positive, axis.basis_shadows.positive_speed);
  list.add_if_changed(AxisPar::NegativeSpeed, negative, axis.basis_shadows.negative_speed);
}

void add_ramps(ListWriter& list, McObj& axis, const SpeedsAndRamps& values) {
  for (const auto [par, ramp] : basis_ramps) {
    list.add_if_changed(par, values.*ramp, axis.basis_shadows.*ramp);
  }
}

void leave_torque_mode(ListWriter& list, McObj& axis, float deceleration) {
  if (axis.state != McAxisState::TorqueControl) return;
  float& positive = axis.shadows.enable_positive_deceleration;
  float& negative = axis.shadows.enable_negative_deceleration;
  const float limited = CopyDecelLimit(axis, deceleration);
  list.add_if_changed(ParId::EnableInputPositiveDeceleration, limited, positive);
  list.add_if_changed(ParId::EnableInputNegativeDeceleration, limited, negative);
  list.add(ParId::TorqueCommand, Action::SwitchOff);

  // The drive uses the same two ramps when its enable input returns, so they go back to the limits.
  const SpeedsAndRamps& maximum = axis.app->limits.maximum;
  list.add_shadowed(ParId::EnableInputPositiveDeceleration, maximum.positive_deceleration,
                    positive);
  list.add_shadowed(ParId::EnableInputNegativeDeceleration, maximum.negative_deceleration,
                    negative);
}

}  // namespace kvx10::mc
