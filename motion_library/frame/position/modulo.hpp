// The units and the period of an axis: between the drive's integers and the application's reals.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/arithmetic.hpp>

namespace kvx10::mc {

/// A drive position, split into whole periods and the rest. Without a period the base is 0.
struct PeriodPosition {
  std::int32_t base = 0;
  std::int32_t in_period = 0;

  [[nodiscard]] constexpr std::int32_t absolute() const { return wrapping_add(base, in_period); }
};

struct McModulo {
  std::int32_t period = 0;   ///< [drive units]; 0 for none.
  std::uint32_t factor = 1;  ///< Drive units per axis unit.
  float reciprocal = 1;      ///< Of the factor.
  double exact_reciprocal = 1;
  float half_unit = 0.5f;  ///< Half a drive unit, in axis units.

  PeriodPosition actual;
  float position = 0;        ///< `actual.in_period` in axis units.
  PeriodPosition commanded;  ///< The target of the last positioning.

  /// 0 is taken as 1.
  constexpr void set_factor(std::uint32_t units_factor) {
    factor = units_factor != 0 ? units_factor : 1;
    exact_reciprocal = 1.0 / factor;
    reciprocal = static_cast<float>(exact_reciprocal);
    half_unit = 0.5f * reciprocal;
  }

  /// A speed or a ramp in drive units.
  [[nodiscard]] constexpr float to_drive(float value) const {
    return value * static_cast<float>(factor);
  }

  /// The nearest drive position, halves away from zero; nothing for NaN or beyond 32 bits.
  [[nodiscard]] constexpr std::optional<std::int32_t> to_position(float value) const {
    const float scaled = to_drive(value >= 0 ? value + half_unit : value - half_unit);
    return fits(scaled) ? std::optional{saturate(scaled)} : std::nullopt;
  }

  [[nodiscard]] constexpr float to_units(float value) const { return value * reciprocal; }
  [[nodiscard]] constexpr float to_units(std::int32_t value) const {
    return to_units(static_cast<float>(value));
  }
};

/// Splits the position afresh and forgets the commanded one. Returns the position in the period.
constexpr std::int32_t ModuloInit(McModulo& modulo, std::int32_t position) {
  const std::int32_t in_period = modulo.period > 0 ? floor_mod(position, modulo.period) : position;
  modulo.actual = {wrapping_sub(position, in_period), in_period};
  modulo.commanded = {};
  return in_period;
}

/// Follows the position, by at most one period a call. The base wraps with the drive's position,
/// so the position in the period stays continuous there.
constexpr void Modulo(McModulo& modulo, std::int32_t position) {
  PeriodPosition& actual = modulo.actual;
  if (modulo.period > 0) {
    const std::int32_t distance = wrapping_sub(position, actual.base);
    if (distance >= modulo.period) actual.base = wrapping_add(actual.base, modulo.period);
    if (distance < 0) actual.base = wrapping_sub(actual.base, modulo.period);
    position = wrapping_sub(position, actual.base);
  }
  actual.in_period = position;
  modulo.position = static_cast<float>(position) / static_cast<float>(modulo.factor);
}

/// Moves the start of the period so that `position` lies at `in_period`.
constexpr void ModuloSetOffset(McModulo& modulo, std::int32_t position, std::int32_t in_period) {
  modulo.actual = modulo.commanded = {wrapping_sub(position, in_period), in_period};
}

}  // namespace kvx10::mc
