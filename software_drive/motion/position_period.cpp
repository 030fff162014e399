#include "motion/position_period.hpp"

#include "motion/braking.hpp"

namespace kvx10::gdv {
namespace {

/// An axis this close to its target does not go once more round the period.
constexpr float target_tolerance = 0.1f;

// Each returns the target relative to the period in which the axis would stop, at `stop`.

std::int64_t going_forwards(std::int64_t target, float stop, std::int64_t length) {
  if (target < 0) target -= length * (target / length - 1);
  return stop > static_cast<float>(target) + target_tolerance ? target + length : target;
}

std::int64_t going_backwards(std::int64_t target, float stop, std::int64_t length) {
  if (target >= length) target %= length;
  return stop < static_cast<float>(target) - target_tolerance ? target - length : target;
}

std::int64_t going_shortest_way(std::int64_t target, float stop, std::int64_t length) {
  target -= length * (target / length - (target < 0 ? 1 : 0));
  const float distance = static_cast<float>(target) - stop;
  const auto half = static_cast<float>(length / 2);
  if (distance > half) return target - length;
  return distance <= -half ? target + length : target;
}

}  // namespace

void PositionPeriod::cyclic_modulo_offset_fct(IntFlo position) {
  const float within = difference(position, {offset});
  if (within >= static_cast<float>(length)) offset = wrapping_add(offset, length);
  if (within < 0.0f) offset = wrapping_sub(offset, length);
}

void PositionPeriod::reset_modulo_offset(IntFlo position) {
  const float value = static_cast<float>(position.whole) + position.fraction;
  const std::int64_t periods = saturate(value / static_cast<float>(length));
  offset = wrap(length * (value < 0.0f ? periods - 1 : periods));
}

std::int64_t PositionPeriod::init_cmd_modulo_move(std::int32_t target, IntFlo position, float speed,
                                                  float deceleration) const {
  float stop = difference(position, {offset}) + invspf_delta_x(speed, deceleration);
  const std::int32_t whole_periods = saturate(stop) / length * length;
  // The offset may have wrapped where the position has not, so count from the position.
  std::int64_t base = std::int64_t{position.whole} - wrapping_sub(position.whole, offset);
  base += whole_periods;
  stop -= static_cast<float>(whole_periods);
  if (stop < 0.0f) {
    base -= length;
    stop += static_cast<float>(length);
  }

  switch (direction) {
    case PeriodDirection::Positive: return base + going_forwards(target, stop, length);
    case PeriodDirection::Negative: return base + going_backwards(target, stop, length);
    case PeriodDirection::Present:
      return base + (speed < 0.0f ? going_backwards : going_forwards)(target, stop, length);
    case PeriodDirection::ShortestWay: return base + going_shortest_way(target, stop, length);
    default: return base + target;
  }
}

}  // namespace kvx10::gdv
