// Positions of the drive: whole units that wrap modulo 2^32, and a fraction.
#pragma once

#include <cstdint>

#include <kvx10/arithmetic.hpp>

namespace kvx10::gdv {

/// The fraction keeps the sign of the sum that it came from, so it lies between -1 and 1.
struct IntFlo {
  std::int32_t whole = 0;
  float fraction = 0.0f;

  constexpr bool operator==(const IntFlo&) const = default;
};

/// `whole + sum`, with the whole part of `sum` moved into the whole units. A sum within ±1 has
/// no whole part: it stays as it is, −0 included, as subtracting a carry of 0 would leave it.
constexpr IntFlo renormalised(std::int32_t whole, float sum) {
  if (sum < 1.0f && sum > -1.0f) return {whole, sum};
  const std::int32_t carry = saturate(sum);
  return {wrapping_add(whole, carry), sum - static_cast<float>(carry)};
}

constexpr IntFlo operator+(IntFlo position, float distance) {
  return renormalised(position.whole, position.fraction + distance);
}

constexpr IntFlo operator+(IntFlo a, IntFlo b) {
  return renormalised(wrapping_add(a.whole, b.whole), a.fraction + b.fraction);
}

constexpr IntFlo operator-(IntFlo a, IntFlo b) {
  return renormalised(wrapping_sub(a.whole, b.whole), a.fraction - b.fraction);
}

constexpr IntFlo& operator+=(IntFlo& position, float distance) {
  return position = position + distance;
}

constexpr IntFlo& operator+=(IntFlo& position, IntFlo distance) {
  return position = position + distance;
}

/// `a - b` as one number, the shorter way round the 32-bit circle.
constexpr float difference(IntFlo a, IntFlo b) {
  return static_cast<float>(wrapping_sub(a.whole, b.whole)) + a.fraction - b.fraction;
}

}  // namespace kvx10::gdv
