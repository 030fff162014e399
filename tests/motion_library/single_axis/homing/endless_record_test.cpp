// What homing derives from a drive's position data block.

#include "single_axis/homing/endless_record.hpp"

#include <gmock/gmock.h>

#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

// Checks how derive_encoder_range() turns the encoder data of a drive into the range the axis
// counts in. The fixture fills the axis directly, without a drive or cycles, and points it at an
// empty record. Tests then change one value and look at the result, the range and the record.
struct EncoderRangeOf : BareTest {
  EndlessPosRecord record{};

  EncoderRangeOf() { read_block(0); }

  void read_block(std::int32_t period) {
    axis.modulo.period = period;
    axis.endless.record = &record;
    axis.endless.encoder = {.position = 1234,
                            .range_revolutions = 4096,
                            .load_revolutions = 1,
                            .load_units = 10000,
                            .increments_per_revolution = 65536};
  }
};

TEST_F(EncoderRangeOf, ABlockWithAZeroDivisorIsRefusedAndChangesNothing) {
  for (const std::int32_t period : {0, 3600}) {
    for (std::int32_t EncoderData::*divisor :
         {&EncoderData::load_revolutions, &EncoderData::increments_per_revolution}) {
      // The block is filled in afresh for each pass, which undoes the zero divisor of the pass
      // before.
      read_block(period);
      axis.endless.encoder.*divisor = 0;
      EXPECT_FALSE(derive_encoder_range(axis)) << period;
      EXPECT_EQ(axis.endless.range.length, 0);
      EXPECT_EQ(axis.modulo.actual.base, 0);
      // The record starts with a checksum of 0, so a 0 here shows that nothing was written to it.
      EXPECT_EQ(record.a.crc, 0U);
    }
  }
}

TEST_F(EncoderRangeOf, ARangeBeyond31BitsMustBeAPowerOfTwoWithAPeriod) {
  axis.modulo.period = 3600;
  axis.endless.encoder.range_revolutions = 1 << 20;  // 10^10 units.
  EXPECT_TRUE(derive_encoder_range(axis));
  EXPECT_TRUE(axis.endless.range.large);
  // 2^20 revolutions of 10000 units do not fit 31 bits, so the stored number of revolutions has to
  // be smaller. The product is formed in 64 bits so that the check itself cannot overflow.
  EXPECT_LT(std::int64_t{axis.endless.range.revolutions} * 10000, std::int64_t{1} << 31);

  // 3 << 18 is 786432 revolutions or about 7.9 * 10^9 units. That is too long as well, but not a
  // power of two, so it is refused.
  axis.endless.encoder.range_revolutions = 3 << 18;
  EXPECT_FALSE(derive_encoder_range(axis));
}

TEST_F(EncoderRangeOf, ARangeWithinTheAxisIsCountedInDriveUnits) {
  ASSERT_TRUE(derive_encoder_range(axis));
  // 4096 * 10000 is 40960000 units, well within 31 bits, and half of it is 20480000.
  EXPECT_EQ(axis.endless.range.length, 4096 * 10000);
  EXPECT_FALSE(axis.endless.range.large);
  EXPECT_FLOAT_EQ(axis.parameters.half_encoder_range, 4096 * 10000 / 2.0F);
}

}  // namespace
}  // namespace kvx10::mc
