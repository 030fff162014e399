/*
 * Checks the arithmetic behind an axis position: the split into base and period, the conversion
 * from units, the scaling of gear factors, and finding a position again with an encoder whose
 * range is shorter than the travel. The `Endless` tests share one course: the position is stepped
 * along a journey while the record is kept up to date, then the encoder alone is set to where the
 * machine was moved while off. The correction has to lead from record and encoder to that end.
 */
#include <cmath>
#include <limits>

#include "frame/position/encoder_range.hpp"
#include "frame/position/endless.hpp"
#include "frame/position/gear_factors.hpp"
#include "frame/position/integers.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();

// Decimal digits become hexadecimal digits: 907 turns into 0x907, which is 2311.
static_assert(dec2hex(907) == 0x907 && dec2hex(65535) == 0x65535);
static_assert(NextDivisor(1) == 2 && NextDivisor(4) == 4 && NextDivisor(5) == 8);

TEST(Period, SplitsNegativePositionsUpwards) {
  McModulo modulo{.period = 3600};
  EXPECT_EQ(ModuloInit(modulo, -3600), 0);
  EXPECT_EQ(modulo.actual.base, -3600);
  // The base is the multiple of the period at or below the position, so -1 is -3600 + 3599 and the
  // remainder is not negative.
  EXPECT_EQ(ModuloInit(modulo, -1), 3599);
  EXPECT_EQ(modulo.actual.base, -3600);
}

TEST(Period, CountsOnWhereTheDrivePositionWraps) {
  McModulo modulo{.period = 3600};
  EXPECT_EQ(ModuloInit(modulo, highest), 847);
  // From the highest to the lowest value is one increment forward, hence 848. Another 3000 make
  // 3848, which is 248 in the next period.
  Modulo(modulo, lowest);
  EXPECT_EQ(modulo.position, 848);
  Modulo(modulo, lowest + 3000);
  EXPECT_EQ(modulo.position, 248);
}

TEST(Period, CatchesUpByOnePeriodACall) {
  McModulo modulo{.period = 100};
  Modulo(modulo, 250);
  EXPECT_EQ(modulo.actual.in_period, 150);
  Modulo(modulo, 250);
  EXPECT_EQ(modulo.actual.in_period, 50);
}

TEST(Units, PositionsRoundAwayFromZeroOrAreRefused) {
  McModulo modulo;
  modulo.set_factor(4);
  EXPECT_EQ(modulo.to_position(0.625f), 3);
  // Times 4 this is -2.5, a half that goes away from zero; 0.6 gives 2.4 and thus 2. 6e8 gives
  // 2.4e9, more than 32 bits hold.
  EXPECT_EQ(modulo.to_position(-0.625f), -3);
  EXPECT_EQ(modulo.to_position(0.6f), 2);
  EXPECT_EQ(modulo.to_position(6e8f), std::nullopt);
  EXPECT_EQ(modulo.to_position(NAN), std::nullopt);
}

struct Gears : BareTest {};

TEST_F(Gears, AreScaledToTwiceTheMastersTravelInACycle) {
  const auto scaled = [&](float speed, GearFactors ratio) {
    const auto factors = CalculateGearFactors(axis, speed, ratio).value_or(GearFactors{});
    return std::pair{factors.master, factors.slave};
  };
  EXPECT_EQ(scaled(0, {3, -2}), std::pair(3, -2));
  EXPECT_EQ(scaled(100'000, {3, -2}), std::pair(81, -54));
  EXPECT_EQ(scaled(1e9f, {1, 30'000}), std::pair(0, 0));
  EXPECT_EQ(scaled(NAN, {1, 1}), std::pair(0, 0));

  drives[0].app.hardware.korvex_id = software_drive_korvex_id;
  drives[0].nc_mod.network_cycle_us = 2000;
  // In 2000 µs the master travels 200 at this speed, twice that is 400, and 134 is the smallest
  // whole number that lifts 3 to at least 400. Both factors are multiplied by it, which keeps the
  // ratio.
  EXPECT_EQ(scaled(100'000, {3, -2}), std::pair(402, -268));
}

/// An encoder of 4 revolutions with 1000 increments each, on which 3 revolutions make 1000 units:
/// its range is 1333⅓ units.
constexpr EncoderData encoder_at(std::int64_t increments, bool inverted) {
  // The floored remainder keeps negative positions within the range: -1 becomes 3999, revolution 3
  // at increment 999.
  const auto within = static_cast<std::int32_t>(floor_mod<std::int64_t>(increments, 4000));
  return {within % 1000, within / 1000, 0, 4, 3, 1000, 1000, inverted ? 255 : 0};
}

struct Travel {
  bool inverted;
  std::int64_t running, switched_off;  ///< [increments]

  // 3000 increments make 1000 units, so three make one.
  [[nodiscard]] double units(std::int64_t increments) const {
    return static_cast<double>(inverted ? -increments : increments) / 3;
  }
};

struct Endless : BareTest, testing::WithParamInterface<Travel> {
  const Travel travel = GetParam();
  const std::int64_t end = travel.running + travel.switched_off;

  /// Calls `cycle` with the drive's position on the way from 0 to where the machine is switched
  /// off.
  void run(auto cycle) const {
    // `running` has to be a multiple of 50, or the loop would step past its end and not stop.
    const int step = travel.running > 0 ? 50 : -50;
    for (std::int64_t at = 0; at != travel.running + step; at += step) {
      cycle(saturate(travel.units(at)));
    }
  }

  EndlessPosRecord& run_axis(std::int32_t period) {
    axis.modulo.period = period;
    axis.endless = {.record = &record, .range = {1333, 1, 1333 % 360, 1, 4, 1000, 3}};
    axis.endless_valid = true;
    run([&](std::int32_t position) {
      drives[0].app.monitor.position = position;
      update_endless_position(axis);
    });
    // No update follows, so the record still ends at `running` while the encoder already shows
    // `end`.
    axis.endless.encoder = encoder_at(end, travel.inverted);
    return record;
  }

  EndlessPosRecord record{};
};

TEST_P(Endless, WithoutAPeriod) {
  const EndlessPosition& kept = run_axis(0).a;
  EXPECT_TRUE(has_good_copy(record));
  // The second round shows that a correction already made is not added again. For 403'500 + 1200
  // increments the end is 134'900 units: 101 full ranges and 700 increments, which the encoder
  // shows as about 233, so the offset must be near 134'667.
  for (int repeat = 0; repeat < 2; ++repeat) {
    CorrectRefOffset(axis);
    EXPECT_NEAR(CalculateAbsoluteEncoderPosition(axis.endless.encoder) + kept.offset,
                travel.units(end), 2);
  }
}

TEST_P(Endless, WithAPeriod) {
  const EndlessPosition& kept = run_axis(360).a;
  CorrectMTDiff(axis);
  const int restored = (travel.inverted ? -1 : 1) * RecoverMTPhase(axis.endless) + kept.phase;
  // The remainder compares around the period, so 359 and -1 count as equal.
  EXPECT_NEAR(std::remainder(restored - travel.units(end), 360), 0, 2);
}

TEST_P(Endless, OfAnExternalEncoder) {
  EndlessPosExtRecord kept{};
  ExternalEncoder& encoder = channel.encoders[2];
  encoder = {.record = &kept, .enabled = true, .read_position = 4, .range = 1333};
  encoder.range_fraction = 1;
  encoder.encoder = encoder_at(0, travel.inverted);
  run([&](std::int32_t position) {
    store_le(channel.cyclic.reads.buffer, 4, position);
    update_external_encoders(channel);
  });
  // Damages copy A. Validation has to succeed with copy B and repair A, whose offset is read
  // below.
  kept.a.crc ^= 1;
  ASSERT_TRUE(ValidateChecksumEndlessPosExtEnc(encoder));

  encoder.encoder = encoder_at(end, travel.inverted);
  CorrectRefOffsetExtEnc(encoder);
  EXPECT_NEAR(CalculateAbsoluteEncoderPosition(encoder.encoder) + kept.a.offset, travel.units(end),
              2);
}

// Each move while off is shorter than half the range of 4000 increments, since beyond half its
// direction could not be told. 3500 + 1200 and 500 - 1200 cross the end of the range; 2000 + 1900
// stays just inside.
INSTANTIATE_TEST_SUITE_P(PositionIsFoundAgain, Endless,
                         testing::Values(Travel{false, 403'500, 1200}, Travel{true, 403'500, 1200},
                                         Travel{false, 400'500, -1200},
                                         Travel{true, 400'500, -1200},
                                         Travel{false, -403'500, -1200},
                                         Travel{true, -403'500, -1200}, Travel{false, 10'000, 1900},
                                         Travel{true, -10'000, -1900}));

struct EndlessRecord : BareTest {
  EndlessPosRecord record{.a = {.position = 70, .offset = 500}};
};

TEST_F(EndlessRecord, WithoutARangeKeepsItsOffset) {
  axis.endless = {.record = &record};
  axis.endless_valid = true;
  drives[0].app.monitor.position = 900;
  for (int cycle = 0; cycle < 10; ++cycle) update_endless_position(axis);
  // 900 less the offset of 500; repeated updates must not shift the offset.
  EXPECT_EQ(record.b.position, 400);
  EXPECT_EQ(record.b.offset, 500);
}

TEST_F(EndlessRecord, OfALargeRangeKeepsTheRevolutionsOfItsHoming) {
  axis.endless = {.record = &record};
  axis.endless_valid = true;
  axis.endless.range = {.numerator = 3, .denominator = 2, .large = true};
  drives[0].app.monitor.position = 900;
  update_endless_position(axis);
  ASSERT_EQ(record.a.position, 70);

  axis.endless.encoder = {.revolutions = 30, .range_revolutions = 100};
  EXPECT_EQ(GetRefOffsetGTDINT(axis), 500);
  axis.endless.encoder.revolutions = 10;
  // From 70 to 10 is more than half of 100 revolutions, so it counts as a wrap and adds one range,
  // 100 * 3 / 2 = 150. From 70 to 30 is only 40 and adds nothing. With the inverted direction the
  // 150 are subtracted.
  EXPECT_EQ(GetRefOffsetGTDINT(axis), 650);
  axis.endless.encoder.count_direction = 255;
  EXPECT_EQ(GetRefOffsetGTDINT(axis), 350);
}

}  // namespace
}  // namespace kvx10::mc
