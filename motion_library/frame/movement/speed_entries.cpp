/*
 * Spreads a block's profile over both directions, fills its unset values from the chosen limit set
 * and adds the outcome to a parameter list. The `SpeedsAndRamps` from `apply_limit_set` is what
 * both adders take; they compare it with the axis's `basis_shadows`, so unchanged values cost no
 * list entry.
 */
#include "frame/movement/speed_entries.hpp"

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

  // Speed, acceleration and deceleration are replaced independently of each other. A velocity of
  // 0.5 still counts as unset and gives way to the set, while 0.6 is kept.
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
  // The check comes after the limit set has been applied, so a closed direction gets 0 even when
  // the set supplies a speed for it.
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

}  // namespace kvx10::mc
