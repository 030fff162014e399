// Integer functions for scaling encoders and gears.
#pragma once

#include <bit>
#include <cstdint>
#include <numeric>

namespace kvx10::mc {

[[nodiscard]] constexpr std::int64_t GCD(std::int64_t a, std::int64_t b) { return std::gcd(a, b); }

[[nodiscard]] constexpr bool InputIsTwoPowN(std::int64_t n) {
  return n > 0 && std::has_single_bit(static_cast<std::uint64_t>(n));
}

/// The smallest power of two that is at least `n` and at least 2. `n` must not exceed 2^62.
[[nodiscard]] constexpr std::int64_t NextDivisor(std::int64_t n) {
  return n <= 2 ? 2 : static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(n)));
}

/// The decimal digits of `n` as hexadecimal ones: 1234 gives 0x1234.
[[nodiscard]] constexpr std::uint32_t dec2hex(std::uint16_t n) {
  std::uint32_t digits = 0;
  for (unsigned shift = 0; n != 0; n /= 10, shift += 4) digits |= (n % 10U) << shift;
  return digits;
}

}  // namespace kvx10::mc
