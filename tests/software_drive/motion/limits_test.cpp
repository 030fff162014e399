/*
 * Checks which moves and parameter values the axis refuses, and how software ends, limit switches,
 * overrides and halts act on a running move. Most tests bring the homed axis to 10000 units/s with
 * cruise(), change one condition, and compare the position, the errors and the number of cycles
 * that follow. With the usual ramp, braking from that speed takes 200 cycles; a shorter count
 * shows that another deceleration was used.
 */
#include <limits>

#include "moving_axis.hpp"

namespace kvx10::test {
namespace {

using MoveLimits = MovingAxis;

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

TEST(MoveStart, NeedsAControllerThatIsOnAndAHomePosition) {
  DriveBench drive;
  EXPECT_EQ(drive.write(ParId::StartAbsoluteMove, 100, 0), ErrorCode::MoveWithControllerOff);
  drive.switch_on();
  EXPECT_EQ(drive.write(ParId::StartAbsoluteMove, 100, 0), ErrorCode::MoveWithoutHoming);
  // In this mode a speed move may start without a home position. It has to be moving so that the
  // stop below is still braking when the next start is written.
  drive.set(ParId::SoftwareEndMode, 1);
  drive.set(ParId::StartPositiveMove, 100000, 0);
  drive.run(100);
  drive.set(ParId::Stop, 0);
  EXPECT_EQ(drive.write(ParId::StartAbsoluteMove, 100, 0), ErrorCode::MoveWhileStopping);
}

TEST_F(MoveLimits, AStartBeyondTheLimitsIsRefusedAndChangesNothing) {
  set(ParId::PositiveSoftwareEnd, 1000);
  set(ParId::NegativeSoftwareEnd, 0);
  EXPECT_EQ(write(ParId::StartAbsoluteMove, 1001, 0), ErrorCode::TargetBeyondPositiveSwLimit);
  EXPECT_EQ(write(ParId::StartAbsoluteMove, -1, 0), ErrorCode::TargetBeyondNegativeSwLimit);
  // The axis stands at 0, which is already the negative end, so a speed move in that direction has
  // no room at all.
  EXPECT_EQ(write(ParId::StartNegativeMove, 5, 0), ErrorCode::TargetBeyondNegativeSwLimit);
  EXPECT_EQ(write(ParId::StartAbsoluteMove, 10, 3), ErrorCode::ParameterOutOfRange);
  EXPECT_EQ(write(ParId::StartPositiveMove, 200001, 0), ErrorCode::SpeedExceedsLimit);
  EXPECT_EQ(write(ParId::StartPositiveMove, 3e12, 0).code, ErrorCode::RealAboveMaximum);
  EXPECT_EQ(write(ParId::StartCyclicSpeedMove, 4), ErrorCode::ParameterOutOfRange);
  force_inputs(2);
  EXPECT_EQ(write(ParId::StartPositiveMove, 5, 0), ErrorCode::MoveIntoPositiveLimitSwitch);
  set(ParId::NegativeDeceleration, 500001);
  // The positive limit switch is still forced active, yet the deceleration is what gets reported:
  // it is checked before the switch.
  EXPECT_EQ(write(ParId::StartAbsoluteMove, 10, 0), ErrorCode::AccelerationExceedsLimit);

  EXPECT_FALSE(has(StatusBit::MoveActive));
  // The refused starts carried speeds such as 200001 and 3e12; none of them may reach the
  // parameter.
  EXPECT_EQ(peek(ParId::PositiveSpeed), 10000);
}

TEST_F(MoveLimits, ParametersRefuseWhatTheyCannotTake) {
  const struct {
    ParId id;
    double value;
    ErrorCode error;
  } cases[] = {
      {ParId::SpeedOverride, 20001, ErrorCode::ParameterOutOfRange},
      {ParId::SpeedOverride, -1, ErrorCode::ParameterOutOfRange},
      {ParId::AccelerationOverride, 0, ErrorCode::ParameterOutOfRange},
      {ParId::MaxPositiveAcceleration, 0, ErrorCode::RealBelowMinimum},
      {ParId::PositiveSpeed, not_a_number, ErrorCode::InvalidFloat},
      {ParId::JoltTime, 0.501, ErrorCode::RealAboveMaximum},
      {ParId::StopJoltTime, 0.001, ErrorCode::RealAboveMaximum},
      {ParId::PositiveSoftwareEndDeceleration, 500001, ErrorCode::RealAboveMaximum},
      {ParId::SoftwareEndMode, 4, ErrorCode::UnsignedAboveMaximum},
      {ParId::MoveConfigurationInUse, 5, ErrorCode::UnsignedAboveMaximum},
      {ParId::MoveConfigurationIndex, 1, ErrorCode::UnsignedBelowMinimum},
      {ParId::PositionPeriod, 0, ErrorCode::SignedBelowMinimum},
      {ParId::PeriodDirection, 4, ErrorCode::ParameterOutOfRange},
      {ParId::GeneratorMode, 1, ErrorCode::UnsignedAboveMaximum},
      {ParId::IgnoreLimitSwitches, 1, ErrorCode::NotWritableWhileControllerOn},
      {ParId::VirtualSoftwareEndMode, 2, ErrorCode::ParameterOutOfRange},
      {ParId::VirtualStopConfigurationIndex, 4, ErrorCode::UnsignedAboveMaximum},
      {ParId::InternalTestType, 9, ErrorCode::ParameterOutOfRange},
  };
  for (const auto& [id, value, error] : cases) {
    const double before = peek(id);
    // Only the code is compared, since a range error can also carry the bound that was passed.
    EXPECT_EQ(write(id, value).code, error) << to_underlying(id);
    EXPECT_EQ(peek(id), before) << to_underlying(id);
  }
  EXPECT_EQ(write(ParId::TriggerStop, 0, 24), ErrorCode::InvalidTriggerEvent);
  EXPECT_EQ(write(ParId::InternalTestValue, 1), ErrorCode::ParameterOutOfRange);
  EXPECT_EQ(try_read(ParId::InternalTestValue), ErrorCode::ParameterOutOfRange);

  cruise(100);
  for (const ParId id : {ParId::MaxPositiveSpeed, ParId::JoltTime, ParId::PositiveSoftwareEnd,
                         ParId::SoftwareEndMode, ParId::DirectPositionSource}) {
    EXPECT_EQ(write(id, 0), ErrorCode::NotWritableWhileMoving) << to_underlying(id);
  }
}

TEST_F(MoveLimits, ASpeedMoveStopsAtTheSoftwareEndAndReportsIt) {
  set(ParId::PositiveSoftwareEnd, 5000);
  set(ParId::NegativeSoftwareEnd, -300);
  cruise(10000);
  // Braking from 10000 takes 1000 units, so the axis starts to slow down near 4000 in order to
  // stand at 5000.
  run_until([&] { return has(StatusBit::StoppedByDrive); });
  EXPECT_NEAR(position(), 5000, 0.1);
  EXPECT_EQ(take_errors(), Errors{ErrorCode::PositiveSwLimitReached});
  run(3);
  EXPECT_FALSE(has(StatusBit::MoveActive) || has(StatusBit::StoppedByDrive) ||
               has(StatusBit::InPosition));

  cruise(-10000);
  run_to_end();
  EXPECT_NEAR(position(), -300, 0.1);
  EXPECT_EQ(take_errors(), Errors{ErrorCode::NegativeSwLimitReached});
}

TEST_F(MoveLimits, TheStopEventStaysVisibleForItsMinimumTime) {
  set(ParId::ControllerCommand, 259);
  run_until([&] { return !has(StatusBit::ControllerOn); });
  set(ParId::StopEventMinTime, 50000);
  switch_on();
  set(ParId::PositiveSoftwareEnd, 10);
  set(ParId::StartPositiveMove, 1000, 0);
  run_until([&] { return has(StatusBit::StoppedByDrive); });
  // The 50000 set above come out as 50 cycles, so the minimum time counts 1000 per cycle. The
  // count starts when the bit appears.
  EXPECT_EQ(run_until([&] { return !has(StatusBit::StoppedByDrive); }), 50);
}

TEST_F(MoveLimits, EndsThatOnlyBrakeHoldTheAxisSilentlyAndMayMove) {
  set(ParId::SoftwareEndMode, 2);
  set(ParId::PositiveSoftwareEnd, 1000);
  cruise(10000);
  // In this mode the end can be written during a move, which is refused with the mode that the
  // fixture starts with. The speed move stays active at the end, so moving the end to 1500 lets
  // the axis go on without a new start.
  for (const int end : {1000, 1500}) {
    set(ParId::PositiveSoftwareEnd, end);
    run(500);
    EXPECT_NEAR(position(), end, 0.1);
    EXPECT_TRUE(has(StatusBit::MoveActive));
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(MoveLimits, ADecelerationThatWouldPassTheEndIsRefusedOrRaised) {
  set(ParId::PositiveSoftwareEnd, 4000);
  cruise(10000);
  // About 2500 units are left. An override of 1000 cuts the deceleration from 50000 to 5000, which
  // would need 10000 units to brake; the halt with 5000 fails for the same reason. The stop is
  // carried out all the same, with a raised deceleration, and the code it returns says so.
  EXPECT_EQ(write(ParId::AccelerationOverride, 1000), ErrorCode::BrakingExceedsPositiveSwLimit);
  EXPECT_EQ(write(ParId::HaltWithDeceleration, 5000), ErrorCode::BrakingExceedsPositiveSwLimit);
  EXPECT_EQ(write(ParId::StopWithDeceleration, 5000),
            ErrorCode::DecelerationRaisedForPositiveSwLimit);
  run_to_end();
  EXPECT_NEAR(position(), 3990, 10);
}

TEST_F(MoveLimits, ALimitSwitchStopsAMoveTowardsItOnly) {
  cruise(-10000);
  force_inputs(2);
  run(10);
  EXPECT_EQ(take_errors(), Errors{});
  force_inputs(4);
  // The mask replaces the former one, so the positive switch is released here. Some 20 cycles from
  // 10000 mean 500000 units/s², ten times the configured ramp.
  EXPECT_NEAR(run_to_end(), 21, 2);
  EXPECT_EQ(take_errors(), Errors{ErrorCode::NegativeLimitSwitchReached});
  EXPECT_TRUE(has(StatusBit::ControllerOn));
}

TEST_F(MoveLimits, OverridesRescaleTheRunningMoveWithinTheAxisLimits) {
  set(ParId::MaxPositiveSpeed, 15000);
  cruise(10000);
  // Overrides count 10000 as 100 %, so this asks for 15100 units/s, just above the 15000 allowed.
  EXPECT_EQ(write(ParId::SpeedOverride, 15100), ErrorCode::SpeedExceedsLimit);
  set(ParId::Override, 5000, 20000);
  // Half the speed at twice the acceleration: 5000 units/s at 100 per cycle take 50 cycles, and
  // the write itself has passed the first.
  run(49);
  EXPECT_NEAR(speed(), 5000, 0.1);

  set(ParId::SpeedOverride, 0);
  run(200);
  EXPECT_EQ(speed(), 0);
  EXPECT_TRUE(has(StatusBit::MoveActive));
}

TEST_F(MoveLimits, AnotherConfigurationTakesOverTheRunningMove) {
  set(ParId::MoveConfigurationIndex, 3);
  set(ParId::MoveConfigurationPositiveSpeed, 2000);
  set(ParId::MoveConfigurationPositiveDeceleration, 400000);
  set(ParId::StartAbsoluteMove, 5000, 0);
  run(250);
  set(ParId::MoveConfigurationInUse, 3);
  // The index chose which configuration the writes above fill; this one puts it to use. Going from
  // 10000 to 2000 at 400 per cycle takes 20 cycles, where the former ramp would need 160.
  run(20);
  EXPECT_NEAR(speed(), 2000, 0.1);
  run_to_end();
  EXPECT_EQ(position(), 5000);
}

TEST_F(MoveLimits, AHaltBrakesWithItsDecelerationAndIsNotInPosition) {
  set(ParId::StartAbsoluteMove, 100000, 0);
  run(250);
  set(ParId::Halt);
  EXPECT_NEAR(run_to_end(), 200, 1);
  EXPECT_FALSE(has(StatusBit::InPosition));

  cruise(-10000);
  set(ParId::HaltWithDeceleration, 100000);
  EXPECT_NEAR(run_to_end(), 100, 1);

  cruise(10000);
  // The error does not keep the halt from being carried out: it brakes in 20 cycles, at 500000
  // units/s².
  EXPECT_EQ(write(ParId::HaltWithDeceleration, not_a_number), ErrorCode::ParameterLimited);
  EXPECT_NEAR(run_to_end(), 20, 1);
  EXPECT_EQ(peek(ParId::MoveConfigurationInUse), 1);
}

TEST_F(MoveLimits, TheCurrentSpeedIsKeptWithoutTouchingTheParameters) {
  ASSERT_EQ(poke(ParId::VirtualStartAbsoluteMove, -100000), ok);
  set(ParId::StartAbsoluteMove, -100000, 0);
  // poke() passes no cycle but set() passes one, so both axes start together and have run 100
  // cycles after this, which makes 5000 units/s. Keeping that speed must not write it into the
  // speed parameters.
  run(99);
  ASSERT_EQ(poke(ParId::VirtualStartMoveWithCurrentSpeed), ok);
  set(ParId::StartMoveWithCurrentSpeed);
  run(300);
  EXPECT_NEAR(speed(), -5000, 1);
  EXPECT_NEAR(peek(ParId::VirtualSpeed), -5000, 1);
  EXPECT_EQ(peek(ParId::NegativeSpeed), 10000);
  EXPECT_EQ(peek(ParId::VirtualNegativeSpeed), 10000);
}

}  // namespace
}  // namespace kvx10::test
