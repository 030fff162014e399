/*
 * Compares `renormalised` with a plain reference that always takes the carry, to show that its
 * shortcut for small sums changes no result.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include <kvx10/gdv/int_flo.hpp>

namespace kvx10::gdv {
namespace {

/// The carry taken in every case, as the positions were renormalised before sums within ±1 were
/// left alone.
IntFlo carried(std::int32_t whole, float sum) {
  const std::int32_t carry = saturate(sum);
  return {wrapping_add(whole, carry), sum - static_cast<float>(carry)};
}

// The cases cover both signs of zero, the values next to and at ±1, whole parts that wrap at the
// ends of the range, and sums of ±3e9, of which a 32-bit carry can take only a part.
TEST(IntFlo, ASumWithinOneKeepsWhatTheCarryWouldGiveBitForBit) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  const float below_one = std::nextafter(1.0f, 0.0f);
  const struct {
    std::int32_t whole;
    float sum;
  } cases[] = {
      {5, 0.0f},
      {5, -0.0f},
      {5, 0.25f},
      {5, -0.25f},
      {top, below_one},
      {-top, -below_one},
      {7, 1.0f},
      {7, -1.0f},
      {top, 1.5f},
      {-top - 1, -1.5f},
      {0, 3.0e9f},
      {0, -3.0e9f},
      {0, std::numeric_limits<float>::denorm_min()},
  };
  for (const auto& c : cases) {
    const IntFlo got = renormalised(c.whole, c.sum);
    const IntFlo want = carried(c.whole, c.sum);
    EXPECT_EQ(got.whole, want.whole) << c.sum;
    // Compared as bits, since `==` takes 0.0 and -0.0 for equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.fraction),
              std::bit_cast<std::uint32_t>(want.fraction))
        << c.sum;
  }
}

}  // namespace
}  // namespace kvx10::gdv
