/*
 * Checks what the drive writes to a servo or stepper module: sign and limit of the speed value,
 * step counts, and the signals for acceleration and standstill. The tests scale the axis, switch
 * it on, move it and compare the simulated module with the position in load units. Steps are the
 * position times steps per revolution times motor revolutions, divided by load units.
 */
#include <gmock/gmock.h>

#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;

void scale_steps(BenchAxis& drive, int steps, int units, int revolutions = 1) {
  drive.set(ParId::StepperStepsPerRevolution, steps);
  drive.set(ParId::StepperLoadUnits, units);
  drive.set(ParId::StepperLoadMotorRevolutions, revolutions);
}

void move_to(DriveBench& drive, int target, double speed = 10000) {
  drive.set(ParId::PositiveSpeed, speed);
  drive.set(ParId::NegativeSpeed, speed);
  drive.set(ParId::StartAbsoluteMove, target, 0);
  drive.run_until([&] { return drive.has(StatusBit::InPosition); });
  // The axis may report its position before the motor has caught up, so the step counts are read
  // after a further 300 cycles.
  drive.run(300);
}

TEST(ServoOutput, IsLimitedSymmetricallyAndFollowsBothDirectionSettings) {
  host::ServoPlant plant;
  // A blocked load keeps the pushed offset in place, whichever way the output points.
  plant.faults.blocked = true;
  DriveBench drive{plant};
  drive.set(ParId::MotorCurrentDirection, 255);
  drive.make_ready();
  // With this gain an error of one unit already exceeds the output range. The limit is -32767 and
  // not -32768, so both directions reach the same size.
  drive.set(ParId::PositionGain, 1e30);
  plant.push(-1);
  drive.run();
  EXPECT_EQ(plant.output(), -32767);
  EXPECT_EQ(plant.output_time_stamp(), drive.time_us + 5000);

  drive.set(ParId::PowerOff);
  drive.set(ParId::CountDirection, 255);
  drive.run();
  drive.switch_on();
  // Counted backwards, this push gives the same lag as -1 did before, yet the output is now
  // positive: the count direction reverses the output too and cancels the motor direction.
  plant.push(1);
  drive.run();
  EXPECT_EQ(plant.output(), 32767);
}

TEST(StepperOutput, WritesTheStepsOfTheMove) {
  host::StepperPlant plant{{.encoder = {GdvIfType::Off}}, 5};
  DriveBench drive{plant};
  scale_steps(drive, 200, 1000);
  drive.set(ParId::ActualPositionSource, ParId::SetPosition);
  drive.make_ready();
  move_to(drive, 5000);
  EXPECT_NEAR(plant.output(), 1000, 1);
}

TEST(StepperOutput, StaysExactWithAFractionalScalingAndAWrappingCount) {
  host::StepperPlant plant{{}, 1, GdvIfType::Stepper16};
  DriveBench drive{plant};
  // Each unit is 200 * 3 / 100 = 6 steps, so 50000 becomes 300000. The 16-bit count wraps more
  // than four times on the way.
  scale_steps(drive, 200, 100, 3);
  drive.set(ParId::ActualPositionSource, ParId::SetPosition);
  drive.make_ready();
  move_to(drive, 50000, 30000);
  EXPECT_NEAR(plant.steps(), 300000, 1);
  move_to(drive, -20000, 30000);
  EXPECT_NEAR(plant.steps(), -120000, 1);
}

TEST(StepperOutput, TellsTheModuleWhenItAcceleratesAndWhenItStands) {
  host::StepperPlant plant;
  DriveBench drive{plant};
  scale_steps(drive, 1000, 1000);
  drive.make_ready();
  std::vector<std::string> phases;
  drive.after_cycle = [&] {
    const GdvDriveSignals signals = plant.signals();
    const auto* phase = signals.accelerating ? "ramp" : signals.standstill ? "rest" : "cruise";
    // Only changes are recorded, so the length of a phase does not matter. Braking counts as a
    // ramp like speeding up.
    if (phases.empty() || phases.back() != phase) phases.emplace_back(phase);
  };
  drive.set(ParId::StartPositiveMove, 1000, 0);
  drive.run(50);
  drive.set(ParId::Stop, 0);
  drive.run(50);
  EXPECT_THAT(phases, ElementsAre("ramp", "cruise", "ramp", "rest"));
}

TEST(StepperOutput, WithALoopMakesUpForLostStepsAndDoesNotJumpWhenHomed) {
  host::StepperPlant plant{{}, 1, GdvIfType::StepperWithLoop32};
  DriveBench drive{plant};
  scale_steps(drive, 1000, 1000);
  drive.make_ready();
  // The motor loses 300 units, which equal 300 steps here, so reaching 1000 takes 1300.
  plant.push(-300);
  move_to(drive, 1000);
  EXPECT_NEAR(plant.position(), 1000, 1);
  EXPECT_NEAR(plant.steps(), 1300, 1);

  // Homing renames the position to 50000 but must not move the motor, so the count is watched in
  // each cycle.
  drive.after_cycle = [&] { EXPECT_NEAR(plant.steps(), 1300, 1); };
  drive.set(ParId::StartHoming, 50000, 0, 0);
  drive.run(5);
  EXPECT_NEAR(drive.peek(ParId::ActualPosition), 50000, 1);
}

TEST(StepperOutput, CanFollowTheEncodersOwnFrame) {
  host::StepperPlant plant{{.start_position = 12345}};
  DriveBench drive{plant};
  scale_steps(drive, 1000, 1000);
  drive.set(ParId::ServoAdjustmentMode, 1);
  EXPECT_EQ(drive.write(ParId::ServoAdjustmentMode, 0), ErrorCode::ServoAdjustmentNotAllowed);
  EXPECT_EQ(plant.output(), 12345);
  drive.make_ready();
  drive.set(ParId::StartHoming, 0, 0, 0);
  move_to(drive, 100);
  // Homing sets the axis to 0, but the output keeps the encoder's frame: 12345 + 100.
  EXPECT_EQ(plant.output(), 12445);

  EXPECT_EQ(DriveBench{}.write(ParId::ServoAdjustmentMode, 1),
            ErrorCode::ServoAdjustmentNotAllowed);
}

TEST(StepperOutput, ARampThatWasCutShortIsNotTakenUpAgain) {
  host::StepperPlant plant;
  DriveBench drive{plant};
  scale_steps(drive, 1000, 1000);
  drive.make_ready();
  drive.set(ParId::StartPositiveMove, 20000, 0);
  drive.run(100);
  drive.set(ParId::TriggerError, 4);
  drive.run(10);
  // The ramp takes 500 off the speed per cycle: 20000 - 10 * 500.
  EXPECT_NEAR(plant.speed(), 15000, 1000);
  drive.set(ParId::PowerOff);
  EXPECT_EQ(plant.signals().accelerating, 1);
  drive.run(3);
  EXPECT_EQ(plant.signals().standstill, 1);

  drive.switch_on();
  const double position = plant.position();
  drive.set(ParId::TriggerError, 4);
  drive.run(10);
  // Resuming the old ramp near 15000 would carry the motor more than 100 units in these ten
  // cycles.
  EXPECT_NEAR(plant.position(), position, 1);
  EXPECT_FALSE(plant.enabled());
}

}  // namespace
}  // namespace kvx10::test
