/*
 * Checks when the controller may be switched on and off, and how simulation, movement, end
 * switches and the brake take part in that. Each test drives a bench through parameter writes and
 * reads the outcome from answers, status bits, reported errors or a simulated motor. Steps depend
 * on their order: the boot state comes before switching on, and some settings are accepted only
 * while the controller is off. Waiting times are counted in cycles, which last one millisecond
 * here unless a test sets another length.
 */
#include <gmock/gmock.h>

#include <kvx10/actions.hpp>

#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::ElementsAre;
using testing::Ge;
using testing::IsEmpty;
using testing::Le;

constexpr Action on = Action::SwitchOn;
constexpr Action off = Action::SwitchOff;
constexpr int take_actual_position = 279;

TEST(Controller, AnAxisWithoutHardwareSwitchesOnOnlyWhenBootedAndSimulated) {
  DriveBench drive;
  EXPECT_EQ(drive.write(ParId::ControllerCommand, on),
            DriveError(ErrorCode::SwitchOnBeforeBoot, 1051));
  drive.set(ParId::ChangeBootState, 0);
  // Once booted, the missing hardware is an error of its own, so the refusal differs from the one
  // before booting.
  EXPECT_EQ(drive.write(ParId::ControllerCommand, on), ErrorCode::SwitchOnInErrorState);
  EXPECT_THAT(drive.take_errors(), ElementsAre(ErrorCode::SimulationOnly));
  EXPECT_EQ(drive.write(ParId::ControllerCommand, 1), ErrorCode::ParameterOutOfRange);

  // Simulation has to come first: it replaces the hardware, and it cannot be changed once the
  // controller is on.
  drive.set(ParId::SimulationCommand, on);
  drive.set(ParId::ControllerCommand, on);
  EXPECT_EQ(drive.from_drive.status, 0x2180100U);
  drive.set(ParId::ControllerCommand, on);
  EXPECT_EQ(drive.write(ParId::SimulationCommand, off), ErrorCode::NotWritableWhileControllerOn);
  drive.set(ParId::ControllerCommand, off);
  EXPECT_EQ(drive.peek(ParId::ControllerStatus), 0);
}

TEST(Controller, AForcedSimulationOutlastsTheOffCommand) {
  DriveBench drive;
  drive.set(ParId::ChangeBootState, 0);
  // The value 1 differs from the on command. After the off command the status bit is clear, yet an
  // axis without hardware still switches on.
  drive.set(ParId::SimulationCommand, 1);
  drive.set(ParId::SimulationCommand, off);
  drive.set(ParId::ControllerCommand, on);
  EXPECT_TRUE(drive.has(StatusBit::ControllerOn) && !drive.has(StatusBit::Simulation));
}

TEST(Controller, CommandsWaitForTheMovementAndTheStop) {
  DriveBench drive;
  EXPECT_EQ(drive.write(ParId::ControllerCommand, take_actual_position),
            ErrorCode::MoveWithControllerOff);
  drive.make_ready();
  drive.set(ParId::StartPositiveMove, 10000, 0);
  drive.run(50);
  EXPECT_EQ(drive.write(ParId::ControllerCommand, off), ErrorCode::SwitchOffWhileMoving);
  EXPECT_EQ(drive.write(ParId::ControllerCommand, take_actual_position),
            ErrorCode::NotWritableWhileMoving);
  // The axis is still slowing down right after the stop. Switching off is refused as before, but
  // taking the actual position now names the stop as the reason.
  drive.set(ParId::Stop, 0);
  EXPECT_EQ(drive.write(ParId::ControllerCommand, off), ErrorCode::SwitchOffWhileMoving);
  EXPECT_EQ(drive.write(ParId::ControllerCommand, take_actual_position),
            ErrorCode::NotWritableWhileStopping);
}

TEST(Controller, ASimulatedAxisRunsDownAfterPowerOff) {
  DriveBench drive;
  drive.make_ready();
  drive.set(ParId::StartPositiveMove, 10000, 0);
  drive.run(50);
  drive.set(ParId::PowerOff);
  EXPECT_FALSE(drive.has(StatusBit::ControllerOn));
  // The simulated axis loses 500 per cycle. The cycle of the write brings 10000 down to 9500, and
  // 19 more reach 0.
  EXPECT_NEAR(drive.peek(ParId::ActualSpeed), 9500, 1);
  EXPECT_NEAR(drive.run_until([&] { return drive.peek(ParId::ActualSpeed) == 0; }), 19, 1);
  drive.switch_on();
}

TEST(Controller, GivesUpAfterThreeSecondsWithoutAReadyDrive) {
  host::ServoPlant plant;
  plant.faults = {.drive_not_ok = true, .drive_not_ready = true};
  DriveBench drive{{.cycle_us = 400, .plants = {&plant}}};
  drive.set(ParId::ChangeBootState, 0);
  drive.set(ParId::ControllerCommand, on);
  // Three seconds are 7500 cycles of 400 us. The added 1 is the cycle that ran with the switch-on
  // command.
  EXPECT_EQ(1 + drive.run_until([&] { return !plant.enabled(); }), 7500);
  EXPECT_THAT(drive.take_errors(),
              ElementsAre(ErrorCode::DriveOkNotSet, ErrorCode::DiDoDriveNotReady));
}

TEST(Controller, StaysOffBetweenTwoClosedEndSwitches) {
  // The start position 0 lies above the positive switch at -1 and below the negative one at 1, so
  // both are closed from the beginning.
  host::ServoPlant plant{{.positive_end_switch = -1, .negative_end_switch = 1}};
  DriveBench drive{plant};
  drive.set(ParId::ChangeBootState, 0);
  EXPECT_EQ(drive.write(ParId::ControllerCommand, on), ErrorCode::SwitchOnWithBothLimitSwitches);
  drive.set(ParId::IgnoreLimitSwitches, 1);
  drive.switch_on();
}

TEST(Controller, ASimulationLeavesTheRealMotorAlone) {
  host::ServoPlant plant{{.start_position = 500}};
  DriveBench drive{plant};
  drive.set(ParId::SimulationCommand, on);
  drive.make_ready();
  drive.set(ParId::PositiveSpeed, 20000);
  drive.set(ParId::StartAbsoluteMove, 25000, 0);
  int pulses = 0;
  // The real motor stands still throughout, so these pulses can come only from the simulated
  // encoder.
  drive.after_cycle = [&] { pulses += drive.peek(ParId::Encoder1ReferencePulse) != 0; };
  drive.run(2000);
  EXPECT_NEAR(drive.peek(ParId::ActualPosition), 25000, 1);
  EXPECT_EQ(pulses, 2);
  EXPECT_FALSE(plant.enabled() || plant.output() != 0);

  drive.set(ParId::ControllerCommand, off);
  drive.set(ParId::SimulationCommand, off);
  drive.run(2);
  // The simulated 25000 must leave nothing behind: without simulation the position is again that
  // of the real motor.
  EXPECT_EQ(drive.peek(ParId::ActualPosition), 500);
  EXPECT_THAT(drive.take_errors(), IsEmpty());
}

class Brake : public testing::Test {
 protected:
  Brake() {
    drive.set(ParId::BrakeMode, 77);
    drive.set(ParId::BrakeReleaseDelay, 0.1);
    drive.set(ParId::BrakeEngagingDelay, 0.2);
  }

  // Must be declared before the bench, which is built with it. Its release and engage times equal
  // the delays set above, so the drive waits just as long as the brake needs.
  host::ServoPlant plant{{.brake = {{.release_time = 100ms, .engage_time = 200ms}}}};
  DriveBench drive{plant};
};

TEST_F(Brake, TheControllerWaitsForItInBothDirections) {
  drive.set(ParId::ChangeBootState, 0);
  drive.set(ParId::ControllerCommand, on);
  EXPECT_EQ(plant.signals().release_brake, 1);
  // The status bit follows the command, while the brake itself still holds for its 100 ms. That is
  // why the controller reports ready only after the delay.
  EXPECT_TRUE(drive.has(StatusBit::BrakeReleased) && plant.brake_holds());
  EXPECT_THAT(drive.run_until([&] { return drive.peek(ParId::ControllerStatus) == 0x100; }),
              AllOf(Ge(100), Le(102)));
  EXPECT_EQ(drive.peek(ParId::BrakeStatus), 5);
  EXPECT_FALSE(plant.brake_holds());

  drive.set(ParId::ControllerCommand, off);
  EXPECT_EQ(plant.signals().release_brake, 0);
  // The drive stays enabled for the 200 ms in which the brake closes; otherwise a hanging load
  // would drop in between.
  EXPECT_THAT(drive.run_until([&] { return !plant.enabled(); }), AllOf(Ge(200), Le(201)));
  EXPECT_EQ(drive.peek(ParId::GeneralStatus), 5);
  EXPECT_TRUE(plant.brake_holds());
}

TEST_F(Brake, TheLoopHoldsTheAxisWhileItEngagesAlsoAfterAnEarlierRamp) {
  drive.make_ready();
  // The error ramps the output down before the drive goes off. The next switch-on has to start
  // without any of that ramp left over.
  drive.set(ParId::TriggerError, 4);
  drive.run_until([&] { return !plant.enabled(); });
  drive.switch_on();

  drive.set(ParId::ControllerCommand, off);
  plant.push(100);
  // 150 cycles end before the brake has closed at 200, so only the position loop can have brought
  // the axis back from 100.
  drive.run(150);
  EXPECT_NEAR(plant.position(), 0, 1);
}

TEST_F(Brake, ALagErrorWhileItOpensEndsTheSwitchOn) {
  drive.set(ParId::ChangeBootState, 0);
  drive.set(ParId::BrakeMode, 76);
  drive.set(ParId::ControllerCommand, on);
  plant.push(100);
  drive.after_cycle = [&] { EXPECT_FALSE(drive.has(StatusBit::ControllerOn)); };
  // The limit of 100 cycles makes the error come while the brake is still opening. The lag is set
  // minus actual position, 0 - 100.
  drive.run_until([&] { return !plant.enabled(); }, 100);
  EXPECT_THAT(drive.take_errors(), ElementsAre(DriveError(ErrorCode::LagErrorStop, -100.0f)));
}

TEST_F(Brake, ItsModeSaysWhoMayOperateIt) {
  // 128 is above the range, while 75 lies within it but names no accepted mode. The two get
  // different answers.
  EXPECT_EQ(drive.write(ParId::BrakeMode, 128), DriveError(ErrorCode::UnsignedAboveMaximum, 127));
  EXPECT_EQ(drive.write(ParId::BrakeMode, 75), ErrorCode::ParameterOutOfRange);
  EXPECT_EQ(drive.write(ParId::DriveErrorRamp, 50), ErrorCode::BrakeModeConflictsWithErrorRamp);
  drive.switch_on();
  EXPECT_EQ(drive.write(ParId::BrakeCommand, on), ErrorCode::ManualBrakeNotPermitted);
  EXPECT_EQ(drive.write(ParId::BrakeMode, 79), ErrorCode::NotWritableWhileControllerOn);

  // The mode can be changed only with the controller off. In mode 79 the manual command is
  // accepted, and its on closes the brake, so the release signal drops to 0.
  drive.set(ParId::PowerOff);
  drive.set(ParId::BrakeMode, 79);
  drive.switch_on();
  drive.set(ParId::BrakeCommand, on);
  EXPECT_EQ(plant.signals().release_brake, 0);
}

}  // namespace
}  // namespace kvx10::test
