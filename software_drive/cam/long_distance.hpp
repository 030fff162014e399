// Distances in double precision. A cam period may be 2^31 units long, and single precision would
// let the slave jump by whole units at its end.
#pragma once

#include <cmath>
#include <cstdint>

#include <kvx10/arithmetic.hpp>
#include <kvx10/gdv/int_flo.hpp>

namespace kvx10::gdv {

constexpr double widened(float value) { return static_cast<double>(value); }
constexpr double widened(IntFlo value) { return value.whole + widened(value.fraction); }

/// The way from `from` to `to`, the shorter way round the 32-bit circle.
constexpr double long_distance(IntFlo from, IntFlo to) {
  return wrapping_sub(to.whole, from.whole) + (widened(to.fraction) - widened(from.fraction));
}

/// `position + distance`, wrapping. A distance that is no number adds nothing.
inline IntFlo advanced(IntFlo position, double distance) {
  const double sum = widened(position.fraction) + distance;
  const auto carry = saturate<std::int64_t>(sum);
  const double rest = sum - static_cast<double>(carry);
  const std::int32_t whole = wrapping_add(position.whole, wrap(carry));
  // Rounding to single precision can make a whole unit of the rest.
  return std::abs(rest) < 1.0 ? renormalised(whole, static_cast<float>(rest)) : IntFlo{whole};
}

}  // namespace kvx10::gdv
