// The blocks that set an axis's period and keep its endless position, on a whole controller.

#include <cstring>
#include <limits>

#include "frame/position/endless.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::test {
namespace {

struct PositionBlocks : AxisRig {
  // Enable is dropped only after the last cycle, so the outputs still stand when Position is
  // returned. The call takes some cycles, and on a moving axis the value is that of its last one.
  float shown_position() {
    auto& read = add(MC_ReadActualPosition, {.Enable = true});
    EXPECT_EQ(await(read), Outcome::done());
    run_cycles();
    read.Enable = false;
    return read.Position;
  }
};

TEST_F(PositionBlocks, APeriodAndAFactorSetByTheBlockAreThoseOfThePositionShown) {
  // The axis is described without a period, so the 3600 and the factor read back later can only
  // come from the block.
  described.with_period(0, 1);
  EXPECT_EQ(execute(MC_QX_InitModPos, {.Period = 3600, .Factor = 10}), Outcome::done());
  EXPECT_EQ(read_par<std::int32_t>(ParId::PositionPeriod), 3600);

  // 370 units times the factor of 10 are 3700 drive units. Within the period of 3600 that leaves
  // 100, which is shown as 100 / 10 = 10.
  make_ready(370);
  ASSERT_EQ(axis.monitor.position, 3700);
  EXPECT_EQ(shown_position(), 10.0f);
  EXPECT_EQ(parameter(Parameter::UnitsFactor), 10.0f);
}

TEST_F(PositionBlocks, TheBlockIsRefusedWhileTheAxisMoves) {
  make_ready();
  add(MC_MoveVelocity, {.Velocity = 10, .Acceleration = 100, .Deceleration = 100, .Execute = true});
  run_cycles(10);
  EXPECT_EQ(execute(MC_QX_InitModPos, {.Period = 3600, .Factor = 10}),
            Outcome::failed(ErrorCode::NotInThisState));
}

TEST_F(PositionBlocks, ThePositionWithinThePeriodCountsOnWhereTheDrivePositionWraps) {
  described.with_period(0, 1);
  described.with_parameters(
      [](KVX10AXIS_typ& parameters) { parameters.limits.maximum.positive_speed = 1e6f; });
  constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  // Near 2^31 a float holds only multiples of 128, so the start is rounded to 2147479680. The
  // check that follows therefore asks for a range, not for an exact position.
  make_ready(static_cast<float>(highest - 3999));
  ASSERT_GT(axis.monitor.position, highest - 5000);
  ASSERT_EQ(execute(MC_QX_InitModPos, {.Period = 3600, .Factor = 1}), Outcome::done());
  auto& move = add(MC_MoveVelocity,
                   {.Velocity = 1000, .Acceleration = 1e6f, .Deceleration = 1e6f, .Execute = true});
  const mc::McModulo& modulo = mc::object_of(axis).modulo;
  // The second condition ends the wait if the highest value is skipped; the assertion below then
  // reports it.
  ASSERT_TRUE(
      run_until([&] { return axis.monitor.position == highest || axis.monitor.position < 0; }));
  ASSERT_EQ(axis.monitor.position, highest) << "one drive unit a cycle";
  // 2147483647 = 596523 * 3600 + 847. One unit further the drive position wraps to its lowest
  // value, and the position in the period must become 848. Taking the remainder of the wrapped
  // number would give 2752.
  EXPECT_EQ(modulo.actual.in_period, 847);
  run_cycles();
  EXPECT_EQ(axis.monitor.position, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(modulo.actual.in_period, 848);
  // The axis moves on while the position is being read, hence the tolerance.
  EXPECT_NEAR(shown_position(), 850, 5);
  move.Execute = false;
}

TEST_F(PositionBlocks, ATornCopyOfAnEndlessPositionIsRepairedFromTheOther) {
  EndlessPosRecord record{.a = {.position = 70, .phase = 0, .fraction = 3, .offset = 500}};
  // The checksum covers the first 16 bytes of a copy. It must be computed before b is made from a,
  // so that both start out valid.
  record.a.crc = mc::CalculateChecksum(bytes_of(record.a).first(16));
  record.b = record.a;
  record.a.offset = 501;  // torn in the middle of a write

  EXPECT_EQ(execute(MC_QX_InitEndlessPosition, {.DataAddress = &record}), Outcome::done());
  EXPECT_EQ(std::memcmp(&record.a, &record.b, sizeof record.a), 0);
  // The 500 comes from b; equality alone would also hold if the torn copy had been spread to both.
  EXPECT_EQ(record.a.offset, 500);
  EXPECT_TRUE(mc::object_of(axis).endless_valid);

  auto& check = add(MC_QX_CheckEndlessPosition);
  EXPECT_EQ(execute(check), Outcome::done());
  EXPECT_TRUE(check.AxisRecord && check.DataValid);

  // Now neither copy matches its checksum. The block still ends with Done, and only the flag tells
  // that there is no usable position.
  record.a.crc ^= 1;
  record.b.crc ^= 1;
  EXPECT_EQ(execute(MC_QX_InitEndlessPosition, {.DataAddress = &record}), Outcome::done());
  EXPECT_FALSE(mc::object_of(axis).endless_valid);
  EXPECT_EQ(execute(check), Outcome::done());
  EXPECT_FALSE(check.DataValid);
}

}  // namespace
}  // namespace kvx10::test
