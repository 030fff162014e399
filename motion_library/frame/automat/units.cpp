/*
 * Turns program values into drive numbers and moves start positions on by whole periods. Positions
 * and intervals get half a unit before scaling, so the cut that follows rounds them, while rates
 * stay unrounded. next_start_position builds a first candidate from base and offset and leaves the
 * stepping to advance_start.
 */
#include "frame/automat/units.hpp"

#include <cmath>

namespace kvx10::mc {

std::optional<std::int32_t> to_drive_position(const McModulo& units, float value,
                                              Rounding rounding) {
  if (!std::isfinite(value)) return std::nullopt;
  if (rounding == Rounding::Nearest) return units.to_position(value);
  const float scaled = units.to_drive(value + units.half_unit);
  return fits(scaled) ? std::optional{saturate(scaled)} : std::nullopt;
}

std::optional<std::int32_t> to_whole_number(float value, Rounding rounding) {
  const double wide = value;
  // With Nearest, -2.5 becomes -3.0 and is cut to -3; with PlusHalf it becomes -2.0 and is cut to
  // -2.
  const double half = rounding == Rounding::Nearest && wide < 0 ? -0.5 : 0.5;
  const double cut = std::trunc(wide + half);
  if (!fits(cut)) return std::nullopt;
  return static_cast<std::int32_t>(cut);
}

std::optional<std::uint32_t> to_drive_interval(const McModulo& units, float value) {
  if (!std::isfinite(value)) return std::nullopt;
  // With factor 1 and half a unit of 0.5, -0.3 becomes 0.2 and is cut to 0, while -0.6 stays
  // negative and is refused.
  const float scaled = units.to_drive(value + units.half_unit);
  // A negative interval is refused rather than turned into a huge one.
  if (!fits<std::uint32_t>(scaled) || scaled < 0) return std::nullopt;
  return saturate<std::uint32_t>(scaled);
}

std::optional<float> to_drive_rate(const McModulo& units, float value) {
  const float scaled = units.to_drive(value);
  return std::isfinite(scaled) ? std::optional{scaled} : std::nullopt;
}

std::int32_t advance_start(std::int32_t start, std::int32_t position, std::uint32_t step,
                           StartAhead ahead) {
  if (step == 0) return start;
  // How far the position is beyond the start, the short way round: whole steps close that gap.
  const std::int64_t behind = wrapping_sub(position, start);
  const std::int64_t length = step;
  std::int64_t steps = 0;
  // For start 100, step 100 and position 300, behind is 200: AtOrAhead takes 299 / 100 = 2 steps
  // to 300, Beyond takes 2 + 1 = 3 steps to 400.
  if (ahead == StartAhead::AtOrAhead && behind > 0) steps = (behind + length - 1) / length;
  if (ahead == StartAhead::Beyond && behind >= 0) steps = behind / length + 1;
  return wrap(start + steps * length);
}

std::int32_t next_start_position(const McModulo& master, std::int32_t master_position,
                                 std::int32_t offset, StartAhead ahead) {
  if (master.period <= 0) return offset;
  return advance_start(wrapping_add(master.actual.base, offset), master_position,
                       static_cast<std::uint32_t>(master.period), ahead);
}

}  // namespace kvx10::mc
