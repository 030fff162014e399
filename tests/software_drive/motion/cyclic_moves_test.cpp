/*
 * Checks moves that take their speed or position from a source parameter while they run, and moves
 * that an event parameter starts. The tests bind the sources, start or arm the move, then change
 * the bound user parameters and watch speed, position and status bits. A drive cycle is 1 ms, so
 * the fixture's 50000 units/s² change the speed by 50 units/s per cycle; the run lengths follow
 * from that.
 */
#include <limits>

#include "moving_axis.hpp"

namespace kvx10::test {
namespace {

using CyclicMoves = MovingAxis;

TEST_F(CyclicMoves, TheSpeedFollowsItsSourceWithinTheLimitsAndSurvivesANonNumber) {
  set(ParId::CyclicSpeedSource, ParId::UserReal1);
  set(ParId::StartCyclicSpeedMove, 260);
  const double not_a_number = std::numeric_limits<double>::quiet_NaN();
  // From 3000 to 0 takes 60 cycles and from 0 to -10000 takes 200, so 250 cycles settle each step.
  // The huge negative input is cut to the fixture's speed of 10000 with its sign kept.
  for (const auto& [input, expected] :
       {std::pair{3000.0, 3000}, {not_a_number, 0}, {-1e9, -10000}}) {
    set(ParId::UserReal1, input);
    run(250);
    EXPECT_NEAR(speed(), expected, 0.1);
  }
  set(ParId::CyclicSpeedSource, ParId::UserReal2);
  run(250);
  EXPECT_EQ(speed(), 0);
  EXPECT_TRUE(has(StatusBit::MoveActive));
}

TEST_F(CyclicMoves, AStandingTargetActsOneCycleLateAndNeverEndsTheMove) {
  set(ParId::CyclicPositionSource, ParId::UserInteger1);
  set(ParId::StartCyclicPositionMove, 1);
  set(ParId::UserInteger1, 500);
  EXPECT_EQ(position(), 0);
  run(1);
  EXPECT_GT(position(), 0);
  run(300);
  EXPECT_NEAR(position(), 500, 1e-3);
  EXPECT_TRUE(has(StatusBit::MoveActive));
}

TEST_F(CyclicMoves, AMovingTargetIsCaughtUpWithAndLostOnlyAtTheSoftwareEnd) {
  set(ParId::PositiveSoftwareEnd, 8000);
  set(ParId::CyclicPositionSource, ParId::VirtualPosition);
  set(ParId::VirtualStartPositiveMove, 5000);
  run(200);
  set(ParId::StartCyclicPositionMove, 260);
  // The virtual axis leads by some 750 units here; the axis closes the gap by exceeding its 5000
  // units/s for a while.
  run(800);
  EXPECT_NEAR(peek(ParId::InputSetPosition), peek(ParId::VirtualPosition), 1);
  run_to_end();
  EXPECT_NEAR(position(), 8000, 0.1);
  EXPECT_EQ(take_errors(), Errors{ErrorCode::PositiveSwLimitReached});
}

TEST(DirectPosition, NeedsEveryProtectionSwitchedOffAndThenKnowsNoLimit) {
  DriveBench drive;
  const auto lacks = [](ParId id) { return DriveError{ErrorCode::NecessaryParameterInvalid, id}; };
  // A refusal carries the id of the parameter that stands in the way, one at a time: the limit
  // switches come before the software ends.
  EXPECT_EQ(drive.write(ParId::StartDirectPositionMove, 260), lacks(ParId::IgnoreLimitSwitches));
  drive.set(ParId::IgnoreLimitSwitches, 1);
  EXPECT_EQ(drive.write(ParId::StartDirectPositionMove, 260), lacks(ParId::SoftwareEndMode));
  drive.make_ready();
  drive.set(ParId::DirectPositionSource, ParId::UserInteger1);
  drive.set(ParId::StartDirectPositionMove, 260);
  drive.set(ParId::UserInteger1, 123456);
  EXPECT_EQ(drive.peek(ParId::SetPosition), 123456);
  EXPECT_EQ(drive.write(ParId::Halt), ErrorCode::NotABasisMovement);
}

class EventStart : public MovingAxis {
 protected:
  EventStart() {
    set(ParId::UserInteger2, 1000);
    set(ParId::EventStartEventSource, ParId::UserInteger1);
    set(ParId::EventStartPositionSource, ParId::UserInteger2);
    set(ParId::EventStartCommand, ParId::StartRelativeMove);
  }

  // An event is a change of the source away from 0, so the final return to 0 is what lets the next
  // call count again.
  void event() {
    set(ParId::UserInteger1, 1);
    set(ParId::UserInteger1, 2);  // Not a change from 0.
    set(ParId::UserInteger1, 0);
  }
};

TEST_F(EventStart, TheModeSaysWhichEventsStartAMove) {
  // The second event arrives while the first move runs, the third after the axis has stopped. Mode
  // 1 takes the first and is then disarmed, mode 2 misses the one during the move, and mode 3
  // takes all three, the second adding 1000 to the running target.
  for (const auto& [mode, moves] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 3}}) {
    const double start = position();
    set(ParId::EventStartMode, mode);
    event();
    event();
    run_to_end();
    event();
    run_to_end();
    EXPECT_EQ(position() - start, 1000 * moves) << "mode " << mode;
    EXPECT_EQ(peek(ParId::EventStartStatus), mode >= 2);
  }
}

TEST_F(EventStart, ARefusedCommandIsReportedAndDisarms) {
  EXPECT_EQ(write(ParId::EventStartCommand, ParId::Halt), ErrorCode::ParameterOutOfRange);
  set(ParId::PositiveSoftwareEnd, 999);
  set(ParId::EventStartMode, 3);
  // The target of 1000 lies one unit past the end. Two events leave a single error because the
  // first refusal disarms.
  event();
  event();
  EXPECT_EQ(take_errors(), Errors{ErrorCode::TargetBeyondPositiveSwLimit});
  EXPECT_EQ(peek(ParId::EventStartStatus), 0);
}

TEST_F(EventStart, TheVirtualAxisStartsItsOwnTwinOfTheCommandInTheCycleOfTheEvent) {
  set(ParId::UserReal1, 700);
  set(ParId::VirtualEventStartEventSource, ParId::UserInteger1);
  set(ParId::VirtualEventStartSpeedSource, ParId::UserReal1);
  set(ParId::VirtualEventStartCommand, ParId::StartNegativeMove);
  set(ParId::VirtualEventStartMode, 1);
  set(ParId::UserInteger1, 1);
  EXPECT_TRUE(has(StatusBit::VirtualMoveActive));
  EXPECT_FALSE(has(StatusBit::MoveActive));
  run(50);
  EXPECT_NEAR(peek(ParId::VirtualSpeed), -700, 0.1);
}

}  // namespace
}  // namespace kvx10::test
