// Arithmetic that is defined for every input: positions wrap, conversions saturate.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kvx10 {

/// The number behind an enumerator.
template <class Enum>
  requires std::is_enum_v<Enum>
[[nodiscard]] constexpr std::underlying_type_t<Enum> to_underlying(Enum value) {
  return static_cast<std::underlying_type_t<Enum>>(value);
}

/// Whether `value` equals one of the candidates.
template <class T, class... Candidates>
[[nodiscard]] constexpr bool is_one_of(const T& value, const Candidates&... candidates) {
  return ((value == candidates) || ...);
}

/// `value` modulo 2^32, as a signed position.
[[nodiscard]] constexpr std::int32_t wrap(std::int64_t value) {
  return static_cast<std::int32_t>(value);
}

[[nodiscard]] constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return wrap(std::int64_t{a} + b);
}

/// Also the signed distance from `b` to `a` the short way round.
[[nodiscard]] constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
  return wrap(std::int64_t{a} - b);
}

[[nodiscard]] constexpr std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
  return wrap(std::int64_t{a} * b);
}

[[nodiscard]] constexpr std::int32_t wrapping_neg(std::int32_t a) { return wrapping_sub(0, a); }

[[nodiscard]] constexpr std::int32_t wrapping_abs(std::int32_t a) {
  return a < 0 ? wrapping_neg(a) : a;
}

/// The quotient towards zero. `b` must not be 0; −2^31 / −1 wraps.
[[nodiscard]] constexpr std::int32_t wrapping_div(std::int32_t a, std::int32_t b) {
  return b == -1 ? wrapping_neg(a) : a / b;
}

/// The remainder with the sign of `a`. `b` must not be 0.
[[nodiscard]] constexpr std::int32_t wrapping_rem(std::int32_t a, std::int32_t b) {
  return b == -1 ? 0 : a % b;
}

/// The remainder in 0 to `period` − 1, also for a negative value. `period` must be positive.
template <std::signed_integral Int>
[[nodiscard]] constexpr Int floor_mod(Int value, std::type_identity_t<Int> period) {
  const Int remainder = value % period;
  return remainder < 0 ? remainder + period : remainder;
}

/// The quotient rounded up, for a value of 0 or more and a positive divisor.
template <std::integral Int>
[[nodiscard]] constexpr Int ceil_div(Int value, std::type_identity_t<Int> divisor) {
  return value / divisor + (value % divisor != 0 ? 1 : 0);
}

/// The next multiple of `step` at or above `value`.
template <std::integral Int>
[[nodiscard]] constexpr Int round_up(Int value, std::type_identity_t<Int> step) {
  return ceil_div(value, step) * step;
}

/// The one conversion from floating point to integer: it cuts towards zero, stops at the ends of
/// the integer's range and turns NaN into 0.
template <std::integral Int = std::int32_t, std::floating_point Real>
[[nodiscard]] constexpr Int saturate(Real value) {
  using Limits = std::numeric_limits<Int>;
  if (value >= static_cast<Real>(Limits::max())) return Limits::max();
  if (value > static_cast<Real>(Limits::min())) return static_cast<Int>(value);
  return value <= static_cast<Real>(Limits::min()) ? Limits::min() : Int{0};
}

/// Narrows an integer, stopping at the ends of the smaller range.
template <std::integral Int = std::int32_t>
  requires(sizeof(Int) < sizeof(std::int64_t))
[[nodiscard]] constexpr Int saturate(std::int64_t value) {
  using Limits = std::numeric_limits<Int>;
  if (value > Limits::max()) return Limits::max();
  return value < Limits::min() ? Limits::min() : static_cast<Int>(value);
}

/// Rounds half away from zero in the precision of `value`, then saturates.
template <std::integral Int = std::int32_t, std::floating_point Real>
[[nodiscard]] constexpr Int round_saturate(Real value) {
  return saturate<Int>(value < 0 ? value - Real{0.5} : value + Real{0.5});
}

/// Whether `value`, cut towards zero, is a number that `Int` can hold. False for NaN.
template <std::integral Int = std::int32_t, std::floating_point Real>
  requires(sizeof(Int) < sizeof(std::int64_t))
[[nodiscard]] constexpr bool fits(Real value) {
  using Limits = std::numeric_limits<Int>;
  const auto wide = static_cast<double>(value);
  return wide > Limits::min() - 1.0 && wide < Limits::max() + 1.0;
}

}  // namespace kvx10
