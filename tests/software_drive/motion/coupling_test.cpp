// How the generators hand the set position to the cam automat and take it back.

#include "moving_axis.hpp"

namespace kvx10::test {
namespace {

constexpr int start_command = 260;
constexpr int stop_command = 261;
constexpr int restart_command = 273;
constexpr int straight_ratio = 0xFFFF;
constexpr int signal1_event = 91;
constexpr int end_state = 255;

/// Both automats are 1:1 gears that end at signal 1. Their master gains `master_speed` each cycle.
class Coupling : public MovingAxis {
 protected:
  // Writes the same program to the automats of the axis and of the virtual axis. Their master is a
  // plain user parameter, so the test itself plays the master by writing to it.
  Coupling() {
    const struct {
      ParId of_axis;
      ParId of_virtual_axis;
      int value;
    } program[] = {
        {ParId::AutomatMaster, ParId::VirtualAutomatMaster, to_underlying(ParId::UserInteger1)},
        {ParId::AutomatStateIndex, ParId::VirtualAutomatStateIndex, 1},
        {ParId::AutomatCamIndex, ParId::VirtualAutomatCamIndex, straight_ratio},
        {ParId::AutomatMasterFactor, ParId::VirtualAutomatMasterFactor, 100000},
        {ParId::AutomatSlaveFactor, ParId::VirtualAutomatSlaveFactor, 100000},
        {ParId::AutomatEventType, ParId::VirtualAutomatEventType, signal1_event},
        {ParId::AutomatNextState, ParId::VirtualAutomatNextState, end_state},
        {ParId::AutomatStartState, ParId::VirtualAutomatStartState, 1},
    };
    for (const auto& [of_axis, of_virtual_axis, value] : program) {
      set(of_axis, value);
      set(of_virtual_axis, value);
    }
    // The hook runs before each cycle, also those that a helper runs, so the master moves on
    // whenever its speed is not 0. It uses poke and checks the result itself.
    before_cycle = [this] { EXPECT_EQ(poke(ParId::UserInteger1, master += master_speed), ok); };
  }

  void couple(int speed) {
    set(ParId::AutomatCommand, start_command);
    // The speed is set after the start command, so the master still stands while the automat takes
    // hold. After n cycles the slave has then gone exactly n times the speed.
    master_speed = speed;
  }

  int master = 0;
  int master_speed = 0;
};

TEST_F(Coupling, TheAutomatMovesTheAxisUntilItIsStoppedWithoutAStopEvent) {
  // A restart needs an automat that is already coupled, so this is tried before the first start.
  EXPECT_EQ(write(ParId::AutomatCommand, restart_command), ErrorCode::RestartWithoutCamAutomat);
  couple(10);
  run(100);
  EXPECT_NEAR(position(), 1000, 1e-3);
  EXPECT_EQ(write(ParId::Halt), ErrorCode::NotABasisMovement);
  set(ParId::AutomatCommand, stop_command);
  EXPECT_FALSE(has(StatusBit::StoppedByDrive));
  EXPECT_EQ(peek(ParId::AutomatStatus), 0);
  run_to_end();
  // The axis goes one more step of 10 in the cycle of the command and then brakes over 95 units,
  // which is 9.5 + 9 + ... + 0.5.
  EXPECT_NEAR(position(), 1010 + 95, 1);
}

TEST_F(Coupling, AnotherMoveReleasesTheAutomatAndARestartCarriesOnFromThere) {
  couple(10);
  run(100);
  set(ParId::StartAbsoluteMove, 500, 0);
  // The absolute move has taken the axis over, but the automat itself stays active, and this is
  // what allows the restart below.
  EXPECT_EQ(peek(ParId::AutomatStatus), 1);
  run_to_end();
  // The master stands during the restart, so its value is still the same when the shift is
  // compared.
  master_speed = 0;
  set(ParId::AutomatCommand, restart_command);
  // A 1:1 gear alone would put the axis at the master's position. The shift makes up the
  // difference, so the axis carries on from 500 without a jump.
  EXPECT_NEAR(peek(ParId::AutomatStartShift), 500 - master, 1);
  master_speed = 10;
  run(10);
  EXPECT_NEAR(position(), 600, 1e-3);
}

TEST_F(Coupling, ADirectlyCoupledAxisBrakesAtTheSoftwareEnd) {
  set(ParId::PositiveSoftwareEnd, 3000);
  couple(10);
  run_to_end();
  EXPECT_NEAR(position(), 3000, 0.1);
  EXPECT_EQ(take_errors(), Errors{ErrorCode::PositiveSwLimitReached});
  // The drive stops the axis at its end, but the automat is not ended by that.
  EXPECT_EQ(peek(ParId::AutomatStatus), 1);
}

// Slower than a standing axis, the slave's last step would pass the end: in the cycle in which the
// axis stops, it goes only the way that is left, and so stands on the end itself.
TEST_F(Coupling, ADirectlyCoupledAxisThatCreepsOntoTheSoftwareEndStopsOnIt) {
  set(ParId::PositiveSoftwareEnd, 3000);
  set(ParId::StartAbsoluteMove, 2999, 0);
  run_to_end();
  set(ParId::AutomatMasterFactor, 200000);
  set(ParId::AutomatSlaveFactor, 7);
  // The gear now turns one master unit into 7 / 200000 = 0.000035 units, so the last unit up to
  // the end takes some 28600 cycles.
  couple(1);
  run_to_end();
  // Whole units and fraction are read apart, so this is an exact comparison without a tolerance.
  EXPECT_EQ(peek(ParId::InputSetPosition), 3000);
  EXPECT_EQ(peek(ParId::InputSetPositionFraction), 0);
  EXPECT_EQ(take_errors(), Errors{ErrorCode::PositiveSwLimitReached});
}

TEST_F(Coupling, AJumpOfTheAutomatIsNotPassedOnButSwitchesTheAxisOff) {
  set(ParId::AccelerationStopLimit, 1e6);
  for (const int end_mode : {1, 3}) {
    set(ParId::SoftwareEndMode, end_mode);
    couple(2);
    run_until([&] { return !has(StatusBit::ControllerOn); });
    const Errors errors = take_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, ErrorCode::AccelerationStopLimitExceeded);
    // A step from rest to 2 units per cycle of 1 ms is 2000 units/s gained in 1 ms, or 2e6
    // units/s², twice the limit. The error carries this value as the bits of a float.
    EXPECT_NEAR(gdv::from_word<float>(errors[0].info), 2e6, 1e3);
    EXPECT_EQ(position(), 0);
    // The master must stand before the axis is switched on again, so that the second mode begins
    // like the first.
    master_speed = 0;
    switch_on();
  }
}

TEST_F(Coupling, AFollowingAxisKeepsItsLimitsAndBrakesWhenTheAutomatEnds) {
  set(ParId::SoftwareEndMode, 3);
  set(ParId::AutomatMoveConfiguration, 1);
  couple(5);
  run(10);
  // The master runs at 5000 units/s, but the following axis keeps to its own ramp and has reached
  // only a tenth of that after ten cycles.
  EXPECT_NEAR(speed(), 500, 1);
  run(600);
  EXPECT_NEAR(position(), master, 0.01);
  set(ParId::AutomatSetSignal, 1);
  EXPECT_NEAR(run_to_end(), 10, 2);
  EXPECT_FALSE(has(StatusBit::StoppedByDrive));
}

TEST_F(Coupling, ADirectCouplingEndsWithItsAutomat) {
  set(ParId::VirtualAutomatCommand, start_command);
  couple(10);
  run(10);
  EXPECT_NEAR(peek(ParId::VirtualSpeed), 10000, 1);
  // poke runs no cycle, so this signal waits and both automats end in the same cycle. With set
  // here, one axis would run on longer than the other.
  ASSERT_EQ(poke(ParId::VirtualAutomatSetSignal, 1), ok);
  set(ParId::AutomatSetSignal, 1);
  run(1);
  // A directly coupled axis has no ramp of its own, so one cycle later both moves are over and the
  // speed is 0.
  EXPECT_FALSE(has(StatusBit::MoveActive) || has(StatusBit::VirtualMoveActive));
  EXPECT_EQ(peek(ParId::VirtualSpeed), 0);
  EXPECT_NEAR(peek(ParId::VirtualPosition), position(), 1);
}

TEST_F(Coupling, AFollowingVirtualAxisThatLagsDoesNotJumpWhenTheAutomatEnds) {
  set(ParId::VirtualSoftwareEndMode, 3);
  set(ParId::VirtualAutomatCommand, start_command);
  // Sets the speed directly, as couple() would start the automat of the real axis instead.
  master_speed = 50;
  double last = 0;
  after_cycle = [&] {
    const double now = peek(ParId::VirtualPosition);
    // The master gains 15000 in 300 cycles, while steps of at most 11 take the axis to 3300 at
    // most. Jumping over that gap when the automat ends would fail here.
    ASSERT_LE(std::abs(now - std::exchange(last, now)), 11);
  };
  run(300);
  set(ParId::VirtualAutomatSetSignal, 1);
  EXPECT_TRUE(has(StatusBit::VirtualStoppedByDrive));
  EXPECT_NEAR(run_virtual_to_end(), 200, 2);
}

}  // namespace
}  // namespace kvx10::test
