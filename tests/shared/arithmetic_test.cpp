/*
 * Checks the arithmetic at the limits of its types, where plain C++ operators and casts would
 * overflow or be undefined.
 */
#include <gtest/gtest.h>

#include <kvx10/arithmetic.hpp>

namespace kvx10 {
namespace {

constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
constexpr auto highest = std::numeric_limits<std::int32_t>::max();
constexpr auto not_a_number = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

TEST(Arithmetic, PositionsWrap) {
  EXPECT_EQ(wrapping_add(highest, 1), lowest);
  // The true difference is -4294967293, and adding 2^32 gives 3.
  EXPECT_EQ(wrapping_sub(lowest + 2, highest), 3);
  // The quotient 2147483648 is one more than the type can hold, so it wraps back to the lowest
  // value.
  EXPECT_EQ(wrapping_div(lowest, -1), lowest);
  EXPECT_EQ(wrapping_rem(lowest, -1), 0);
  EXPECT_EQ(floor_mod(-1, 360), 359);
}

TEST(Arithmetic, ConversionsSaturateAndTurnNanIntoZero) {
  // Halves round away from zero. 2147483520 is the largest float below 2^31, and 2^31 itself no
  // longer fits, while -2^31 does.
  const struct {
    float value;
    std::int32_t cut;
    std::int32_t rounded;
    bool fits;
  } cases[] = {
      {2.5F, 2, 3, true},
      {-2.5F, -2, -3, true},
      {2147483520.0F, 2147483520, 2147483520, true},
      {2147483648.0F, highest, highest, false},
      {-2147483648.0F, lowest, lowest, true},
      {-infinity, lowest, lowest, false},
      {not_a_number, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(saturate(c.value), c.cut);
    EXPECT_EQ(round_saturate(c.value), c.rounded);
    EXPECT_EQ(fits(c.value), c.fits);
  }
  EXPECT_EQ(saturate<std::uint16_t>(-3.0), 0);
  EXPECT_EQ(saturate<std::int16_t>(std::int64_t{40000}), 32767);
}

}  // namespace
}  // namespace kvx10
