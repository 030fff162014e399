/*
 * Brings a simulated axis to a steady speed, stops it with different commands and counts the
 * cycles until the setpoint is zero and until the move ends. With a cycle of 1 ms the ramps can be
 * read from these counts: 10000 units/s at 100000 units/s² take 100 cycles. Ramps are configured
 * before the axis cruises, because a ramp cannot be written while the controller is on. The last
 * two tests add a motor model and look at its power stage.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;

/// The limits allow 100000 units/s² and the basis movements brake with 20000; moving negative, with
/// half of that.
class Stop : public testing::Test {
 protected:
  Stop() {
    drive.set(ParId::PositiveAcceleration, 100000);
    drive.set(ParId::PositiveDeceleration, 20000);
    drive.set(ParId::NegativeDeceleration, 10000);
    drive.set(ParId::MaxPositiveDeceleration, 100000);
    drive.set(ParId::MaxNegativeDeceleration, 50000);
  }

  // The index selects the configuration that the two writes after it reach, so it has to come
  // first.
  void configure(int index, int ramp, int controller_stays_on) {
    drive.set(ParId::StopConfigurationIndex, index);
    drive.set(ParId::StopRamp, ramp);
    drive.set(ParId::StopControllerState, controller_stays_on);
  }

  // Some stops leave the controller on, so the axis is made ready only when it is off.
  void cruise(ParId start = ParId::StartPositiveMove) {
    if (!drive.has(StatusBit::ControllerOn)) drive.make_ready();
    drive.set(start, 10000, 0);
    drive.run(400);
  }

  double speed() { return drive.peek(ParId::SetSpeed); }
  /// The cycle of the command counts.
  int cycles_to_rest() {
    return 1 + drive.run_until([&] { return speed() == 0; });
  }
  int cycles_to_end() {
    return drive.run_until([&] { return !drive.has(StatusBit::MoveActive); });
  }

  DriveBench drive;
};

TEST_F(Stop, BrakesWithTheRampOfItsConfigurationAndDirection) {
  configure(1, 10, 1);
  struct Case {
    int index;
    ParId start;
    int cycles;
  };
  // From 10000 units/s, configuration 0 brakes with the limits (0.1 s at 100000, 0.2 s at 50000),
  // and configuration 1, through ramp 10, with the basis movements' values (0.5 s at 20000, 1 s at
  // 10000).
  for (const Case& c : {Case{0, ParId::StartPositiveMove, 100},
                        {0, ParId::StartNegativeMove, 200},
                        {1, ParId::StartPositiveMove, 500},
                        {1, ParId::StartNegativeMove, 1000}}) {
    cruise(c.start);
    drive.set(ParId::Stop, c.index);
    EXPECT_NEAR(cycles_to_rest(), c.cycles, 1);
    EXPECT_EQ(cycles_to_end(), 1);
    EXPECT_TRUE(drive.has(StatusBit::ControllerOn) && !drive.has(StatusBit::StoppedByDrive));
  }
  EXPECT_EQ(drive.write(ParId::Stop, 4), ErrorCode::ParameterOutOfRange);
  EXPECT_EQ(drive.write(ParId::StopRamp, 20), ErrorCode::NotWritableWhileControllerOn);
}

TEST_F(Stop, AJoltLimitedRampBuildsUpOverHalfTheJoltTime) {
  configure(0, 21, 0);
  drive.set(ParId::JoltTime, 0.1);
  cruise();
  drive.set(ParId::Stop, 0);
  // Full braking takes off 100 per cycle, and the first cycle applies 1/51 of it. Building up over
  // 50 cycles lengthens the 100-cycle ramp to about 150.
  EXPECT_NEAR(speed(), 10000 - 100.0 / 51, 0.1);
  EXPECT_NEAR(cycles_to_rest(), 150, 8);
  drive.run(2);
  EXPECT_FALSE(drive.has(StatusBit::ControllerOn));
}

TEST_F(Stop, OnlyAGentlerRunningStopIsReplaced) {
  configure(1, 10, 1);
  cruise();
  drive.set(ParId::Stop, 1);
  drive.set(ParId::StopWithDeceleration, 50000);
  // Two cycles of 20 each: had the 50000 taken over, the speed would be 9930. The quickstop then
  // takes off 100 per cycle and the later stop leaves that unchanged, hence 9760.
  EXPECT_NEAR(speed(), 9960, 0.1);
  drive.set(ParId::Quickstop);
  drive.set(ParId::Stop, 1);
  EXPECT_NEAR(speed(), 9760, 0.1);
  drive.run(105);
  // Configuration 1 keeps the controller on, so it is the quickstop that decides how this stop
  // ends.
  EXPECT_FALSE(drive.has(StatusBit::ControllerOn));
}

TEST_F(Stop, AGivenDecelerationIsLimitedAndNanCountsAsTooHigh) {
  for (const double deceleration : {1e9, static_cast<double>(NAN)}) {
    cruise(ParId::StartNegativeMove);
    EXPECT_EQ(drive.write(ParId::StopWithDeceleration, deceleration), ErrorCode::ParameterLimited);
    // 100 cycles mean 100000 units/s², although the limit for braking from a negative speed is
    // 50000.
    EXPECT_NEAR(cycles_to_rest(), 100, 1);
    cycles_to_end();
  }
}

TEST_F(Stop, TheControllerStaysActiveForTheMinimumTime) {
  drive.set(ParId::MinControllerTimeAfterStop, 0.5);
  cruise();
  drive.set(ParId::Stop, 0);
  cycles_to_rest();
  // The move stays active for the 500 cycles of the minimum time, and the cycle that reached zero
  // is the first of them.
  EXPECT_EQ(cycles_to_end(), 499);
}

TEST_F(Stop, AnErrorResponseShowsAsAStopByTheDrive) {
  cruise();
  drive.set(ParId::TriggerError, 3);
  EXPECT_TRUE(drive.has(StatusBit::StoppedByDrive));
  EXPECT_THAT(drive.take_errors(), ElementsAre(DriveError(ErrorCode::ErrorByCommand, 3)));
  cycles_to_end();
  drive.run();
  EXPECT_FALSE(drive.has(StatusBit::ControllerOn));
}

TEST(ServoStop, SwitchesOffOnlyWhenTheMotorStands) {
  host::ServoPlant plant;
  DriveBench drive{plant};
  drive.make_ready();
  drive.set(ParId::StartPositiveMove, 10000, 0);
  drive.run(200);
  drive.set(ParId::Quickstop);
  drive.run_until([&] { return !plant.enabled(); });
  EXPECT_LT(plant.speed(), 1000);
}

TEST(ServoStop, TheErrorRampCanBeToCutThePowerAtOnce) {
  host::ServoPlant plant;
  DriveBench drive{plant};
  drive.set(ParId::DriveErrorRamp, 50);
  // The refusal depends on the error ramp, so that has to be set before this write.
  EXPECT_EQ(drive.write(ParId::BrakeMode, 77), ErrorCode::BrakeModeConflictsWithErrorRamp);
  drive.make_ready();
  drive.set(ParId::StartPositiveMove, 10000, 0);
  plant.faults.drive_not_ok = true;
  drive.run();
  EXPECT_FALSE(plant.enabled() || drive.has(StatusBit::MoveActive));
}

}  // namespace
}  // namespace kvx10::test
