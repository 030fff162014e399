/*
 * Checks the position loop of a servo axis: lag, feed-forward, integral part, set position delay,
 * the ramp after a lag error, and the parameters behind them. The loop tests share a fixture that
 * is ready to move, and most bring it to a steady 10000 units per second before they measure. The
 * delay line is tested by itself with numbered positions, and the parameter table runs on one
 * drive, so later rows build on earlier ones.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "control/delay_fifo.hpp"
#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::Field;

class ServoLoop : public testing::Test {
 protected:
  ServoLoop() {
    drive.make_ready();
    // The steady lag is 200 in these tests, so the stop limit has to lie well above it.
    drive.set(ParId::LagErrorStopLimit, 500);
  }

  void cruise() {
    drive.set(ParId::StartPositiveMove, 10000, 0);
    drive.run(500);
  }

  host::ServoPlant plant;
  DriveBench drive{plant};
};

TEST_F(ServoLoop, LagsBySpeedOverGain) {
  drive.set(ParId::LagErrorWarningLimit, 150);
  cruise();
  // Speed 10000 of the 100000 at full output is a tenth of 32767. The loop needs that output, and
  // at a gain of 50 it takes a lag of 10000 / 50 = 200 to produce it.
  EXPECT_NEAR(plant.output(), 3277, 35);
  EXPECT_NEAR(drive.peek(ParId::LagError), 200, 2);
  EXPECT_TRUE(drive.has(StatusBit::LagWarning));
}

TEST_F(ServoLoop, FeedForwardRemovesTheLag) {
  // The prediction looks ahead within the total delay, so the two times go together: a delay
  // shorter than the prediction is raised to it.
  drive.set(ParId::PredictionTime, 0.001);
  drive.set(ParId::TotalDelayTime, 0.001);
  cruise();
  EXPECT_EQ(drive.peek(ParId::TotalDelayTime), 0.001f);
  EXPECT_NEAR(drive.peek(ParId::LagError), 0, 2);
}

TEST_F(ServoLoop, TheIntegralPartUsesOnlyWhatTheProportionalPartLeaves) {
  drive.set(ParId::PositionIntegralTime, 0.05);
  // The proportional part alone supplies 200 * 50 = 10000, more than 8000, so nothing is left for
  // the integral part and the lag stays. With 20000 there is room, and the integral part takes
  // over until the lag is gone.
  drive.set(ParId::MaxIntegralAction, 8000);
  cruise();
  EXPECT_NEAR(drive.peek(ParId::LagError), 200, 2);
  drive.set(ParId::MaxIntegralAction, 20000);
  drive.run(1000);
  EXPECT_NEAR(drive.peek(ParId::LagError), 0, 2);
  drive.set(ParId::PositionIntegralTime, 0);
  // Without an integral time there is no integral action, and its maximum reads back as 0.
  EXPECT_EQ(drive.read(ParId::MaxIntegralAction), 0);
}

TEST_F(ServoLoop, TheSetPositionIsDelayedByTheTotalDelay) {
  drive.set(ParId::TotalDelayTime, 0.007);
  cruise();
  // 7 ms at 10000 units per second are 70 units.
  EXPECT_NEAR(drive.peek(ParId::ProfilePosition) - drive.peek(ParId::SetPosition), 70, 1);
}

TEST_F(ServoLoop, ABlockedLoadRampsTheOutputDownAndSwitchesOff) {
  cruise();
  plant.faults.blocked = true;
  drive.run_until([&] { return drive.has(StatusBit::Error); });
  for (int output = plant.output(); output > 0; output = plant.output()) {
    drive.run();
    // The last step stops at 0 and does not change sign: 100 is followed by 0 and not by -63.
    // Enable and movement stay on until the output has run out.
    ASSERT_EQ(plant.output(), std::max(output - 163, 0));
    ASSERT_TRUE(plant.enabled() && drive.has(StatusBit::MoveActive));
  }
  drive.run(2);
  EXPECT_FALSE(plant.enabled() || drive.has(StatusBit::ControllerOn));
  EXPECT_THAT(drive.take_errors(), ElementsAre(Field(&DriveError::code, ErrorCode::LagErrorStop)));
}

TEST_F(ServoLoop, TakingTheActualPositionClearsTheLagError) {
  plant.faults.blocked = true;
  plant.push(100);
  drive.run(5);
  drive.set(ParId::ControllerCommand, 279);
  // Once released, the motor would return to 0 if the loop still held the old set position. It
  // stays at 100 because the command made that the new one.
  plant.faults.blocked = false;
  drive.run(50);
  EXPECT_EQ(drive.peek(ParId::SetPosition), 100);
  EXPECT_EQ(plant.position(), 100);
}

// Each restart hands out its warm-up positions first, with a delay and without one, and then
// positions as late as the delay and the prediction say.
TEST(DelayFifo, GivesTheWarmUpPositionsUntilItHasHistoryAndThenTheDelayedOnes) {
  using gdv::DelayFifo;
  using gdv::IntFlo;
  const struct {
    std::int32_t total;
    std::int32_t predict;
  } delays[] = {{0, 0}, {1, 0}, {1, 1}, {3, 1}, {3, 3}};
  for (const auto [total, predict] : delays) {
    DelayFifo fifo;
    // The second round pushes 100 and up, so a position left over from the first, 0 to 9, would
    // show.
    for (int restart = 0; restart < 2; ++restart) {
      fifo.resize(total, predict);
      fifo.restart({IntFlo{-1}, IntFlo{-2}});
      for (std::int32_t cycle = 0; cycle < 10; ++cycle) {
        const DelayFifo::Taps taps = fifo.push(IntFlo{100 * restart + cycle});
        // The first push after a restart lies `late` cycles back only once the ring has seen as
        // many.
        const auto expected = [&](std::int32_t late, IntFlo warm_up) {
          // With a delay of 3, cycle 3 still gives the warm-up position and cycle 4 gives position
          // 1. Even without a delay the first push gives the warm-up position.
          return cycle > late ? IntFlo{100 * restart + cycle - late} : warm_up;
        };
        ASSERT_EQ(taps.delayed, expected(total, IntFlo{-1})) << total << " " << cycle;
        ASSERT_EQ(taps.predicted, expected(total - predict, IntFlo{-2})) << total << " " << cycle;
      }
    }
  }
}

TEST(LoopParameters, LimitedValuesTakeEffectAndOthersDoNot) {
  struct Case {
    ParId id;
    double value;
    ErrorCode answer;
    float kept;
  };
  // Delays are whole cycles of 400 us, so 0.0013 becomes three of them, 0.0012. A limited value is
  // replaced by the nearest bound, and a refused one leaves the old value. The total delay of 0 is
  // raised because the row before it set a prediction of 0.002. SpeedGain is accepted without
  // effect and reads 0.
  const Case cases[] = {
      {ParId::TotalDelayTime, 0.0013, ErrorCode::None, 0.0012f},
      {ParId::TotalDelayTime, 1e30, ErrorCode::ParameterLimited, 0.06f},
      {ParId::PredictionTime, 0.002, ErrorCode::None, 0.002f},
      {ParId::TotalDelayTime, 0, ErrorCode::TotalDelayRaised, 0.002f},
      {ParId::TotalDelayTime, -1, ErrorCode::TotalDelayRaised, 0.002f},
      {ParId::PredictionTime, -1, ErrorCode::ParameterLimited, 0},
      {ParId::PositionGain, INFINITY, ErrorCode::InvalidFloat, 50},
      {ParId::PositionGain, -1, ErrorCode::ParameterLimited, 0},
      {ParId::MaxProportionalAction, -1, ErrorCode::ParameterLimited, 0},
      {ParId::ServoSpeedAtMaxOutput, 0, ErrorCode::ParameterOutOfRange, 100000},
      {ParId::ServoSpeedAtMaxOutput, INFINITY, ErrorCode::InvalidFloat, 100000},
      {ParId::SetValueOutputDelay, -1, ErrorCode::None, 2000},
      {ParId::ActualPositionSource, 423, ErrorCode::ParameterOutOfRange, 91},
      {ParId::FeedForwardInertia, 1, ErrorCode::ParameterOutOfRange, 0},
      {ParId::FeedForwardLoadTorqueSource, 746, ErrorCode::ParameterOutOfRange, 746},
      {ParId::SpeedGain, 3, ErrorCode::None, 0},
  };
  DriveBench drive{{.cycle_us = 400}};
  for (const auto& [id, value, answer, kept] : cases) {
    // Only the code is compared, since an answer can carry a further value.
    EXPECT_EQ(drive.write(id, value).code, answer) << to_underlying(id);
    EXPECT_FLOAT_EQ(drive.read(id), kept) << to_underlying(id);
  }
  for (const int number : {100, 101, 102, 103, 104, 105, 64201}) {
    const auto id = static_cast<ParId>(number);
    // A NaN would spread through each later calculation, so it must be refused and the stored
    // value kept.
    EXPECT_EQ(drive.write(id, NAN), ErrorCode::InvalidFloat) << number;
    EXPECT_FALSE(std::isnan(drive.read(id))) << number;
  }
}

}  // namespace
}  // namespace kvx10::test
