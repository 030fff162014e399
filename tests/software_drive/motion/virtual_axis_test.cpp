/*
 * Checks the virtual axis on its own: stops, halts, homing, extreme speeds and its separate error
 * list. Most tests bring it to 10000 units/s with cruise_virtual() and then count the cycles until
 * its move ends, adding one for each write that passed a cycle in between.
 */
#include "moving_axis.hpp"

namespace kvx10::test {
namespace {

class VirtualAxis : public MovingAxis {
 protected:
  void cruise_virtual() {
    set(ParId::VirtualStartPositiveMove, 10000);
    // Longer than cruise() runs, to leave room for a jolt time of some 50 cycles on top of the
    // ramp.
    run(350);
  }
};

TEST_F(VirtualAxis, AStopUsesItsRampAndRefusesStartsUntilItHasEnded) {
  set(ParId::VirtualJoltTime, 0.0505);
  set(ParId::VirtualStopConfigurationIndex, 1);
  set(ParId::VirtualStopRamp, 10);
  set(ParId::VirtualAccelerationOverride, 20000);
  for (const auto& [index, cycles] : {std::pair{0, 250}, {1, 200}}) {
    cruise_virtual();
    set(ParId::VirtualStop, index);
    EXPECT_EQ(write(ParId::VirtualStartAbsoluteMove, 0), ErrorCode::MoveWhileStopping);
    // Configuration 0 brakes in 200 cycles plus 50 of jolt time, so the doubled acceleration
    // override has no effect on a stop.
    EXPECT_NEAR(run_virtual_to_end() + 2, cycles, 1) << index;
    EXPECT_FALSE(has(StatusBit::VirtualInPosition) || has(StatusBit::VirtualStoppedByDrive));
  }
  cruise_virtual();
  set(ParId::VirtualStopWithDeceleration, 1000000);
  // 1000 units/s per cycle take 10 cycles; the jolt time does not lengthen this stop.
  EXPECT_NEAR(run_virtual_to_end() + 1, 10, 1);
}

TEST_F(VirtualAxis, ASpeedBeyondWhatAPositionTakesInACycleIsRefusedButKept) {
  EXPECT_EQ(write(ParId::VirtualStartPositiveMove, 1e30).code, ErrorCode::RealAboveMaximum);
  EXPECT_EQ(write(ParId::VirtualStartNegativeMove, 3e12).code, ErrorCode::RealAboveMaximum);
  EXPECT_FALSE(has(StatusBit::VirtualMoveActive));
  // A position has 32 bits, and 3e12 units/s would be 3e9 units per cycle, more than it can take.
  // Unlike a refused start of the real axis, this one leaves its speed in the parameter.
  EXPECT_EQ(peek(ParId::VirtualPositiveSpeed), 1e30f);
  EXPECT_EQ(peek(ParId::VirtualNegativeSpeed), 3e12f);
}

// 1e8 units per cycle, whose float steps are 8: a step of 1 units/cycle² would be lost, one of 5
// taken as 8, unless what rounding takes or adds is carried over.
struct HighSpeedStop : VirtualAxis, testing::WithParamInterface<double> {};

TEST_P(HighSpeedStop, BrakesWithItsDecelerationWhereItsStepIsBelowTheRoundingOfTheSpeed) {
  set(ParId::VirtualPositiveAcceleration, 1e13);
  set(ParId::VirtualStartPositiveMove, 1e11);
  run(20);
  ASSERT_EQ(peek(ParId::VirtualSpeed), 1e11f);
  set(ParId::VirtualStopWithDeceleration, GetParam());
  run(1000);
  // One second of braking lowers the speed by the deceleration itself. A lost step would leave it
  // 1e6 too high, and 5 taken as 8 would make it 3e6 too low, both far outside the tolerance.
  EXPECT_NEAR(peek(ParId::VirtualSpeed), 1e11 - GetParam(), 2e4);
}

INSTANTIATE_TEST_SUITE_P(Decelerations, HighSpeedStop, testing::Values(1e6, 5e6));

TEST_F(VirtualAxis, AHaltFollowsTheOverrideAndLeavesTheParametersAlone) {
  cruise_virtual();
  set(ParId::VirtualOverride, 10000, 5000);
  set(ParId::VirtualHaltWithDeceleration, 200000);
  // A halt, unlike a stop, is scaled by the override: half of 200000 brakes 10000 units/s in 100
  // cycles.
  EXPECT_NEAR(run_virtual_to_end() + 1, 100, 1);
  EXPECT_EQ(peek(ParId::VirtualPositiveDeceleration), 50000);
}

TEST_F(VirtualAxis, HomingSetsThePositionAndThePeriodButNotDuringAMove) {
  set(ParId::VirtualPositionPeriod, 360);
  set(ParId::VirtualStartHoming, 1000);
  EXPECT_EQ(peek(ParId::VirtualPosition), 1000);
  EXPECT_EQ(peek(ParId::VirtualPeriodOffset), 720);
  set(ParId::VirtualStartPeriodicMove, 10);
  EXPECT_EQ(write(ParId::VirtualStartHoming, 0), ErrorCode::HomingWhileMoving);
  run_virtual_to_end();
  EXPECT_EQ(peek(ParId::VirtualPosition), 1090);
}

TEST_F(VirtualAxis, TriggeredErrorsGoIntoItsOwnFifo) {
  cruise_virtual();
  for (const int kind : {0, 1, 2}) {
    // Checked ahead of each write, this shows that kinds 0 and 1 do not stop the axis; kind 2
    // does.
    EXPECT_FALSE(has(StatusBit::VirtualStoppedByDrive));
    set(ParId::VirtualTriggerError, kind);
  }
  EXPECT_TRUE(has(StatusBit::VirtualStoppedByDrive) && has(StatusBit::VirtualError));
  EXPECT_EQ(write(ParId::VirtualTriggerError, 3), ErrorCode::ParameterOutOfRange);
  EXPECT_EQ(take_virtual_errors(), (Errors{{ErrorCode::WarningByCommand, 0},
                                           {ErrorCode::ErrorByCommand, 1},
                                           {ErrorCode::ErrorByCommand, 2}}));
  EXPECT_EQ(take_errors(), Errors{});
  run_virtual_to_end();
}

}  // namespace
}  // namespace kvx10::test
