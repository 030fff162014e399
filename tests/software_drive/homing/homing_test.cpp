/*
 * Homes simulated servo axes whose switches, pulses and blocks lie at known places, and checks
 * which position the drive then gives to the reference point. Most tests use a small machine that
 * starts the procedure by a parameter write, waits for its end and counts how often the axis
 * turned round. Others cover refusals, aborts and stops, after which no valid home position may
 * remain. The last one starts homing through the library's function block instead.
 */
#include <cmath>

#include <kvx10/host/plants.hpp>

#include "support/axis_rig.hpp"
#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using Errors = std::vector<DriveError>;
using host::Mechanics;
using host::Zone;

// The numbers are what the drive expects as the second value of StartHoming, so they must not be
// renumbered.
enum Mode {
  Direct = 0,
  Switch = 1,
  Gate = 2,
  EndSwitch = 4,
  Absolute = 5,
  Block = 10,
  Corrected = 133
};
// Flags for the third value of StartHoming, to be combined by |. Without NegativeSearch,
// NegativeEdge and NegativeApproach the positive direction applies.
enum Bit { NegativeEdge = 1, NegativeSearch = 2, NegativeApproach = 4, Pulse = 8, NoReversal = 16 };

/// A servo axis with a reference pulse every 10000 units, ready to be homed.
struct Machine {
  // The homing speeds, the acceleration and both lag error limits differ from one another, so that
  // tests can tell which one is in force. With `on` false the controller stays off and the axis
  // moves only when pushed.
  explicit Machine(const Mechanics& mechanics = {}, bool on = true) : plant{mechanics} {
    drive.set(ParId::LagErrorStopLimit, 1000);
    drive.set(ParId::HomingSearchSpeed, 2000);
    drive.set(ParId::HomingTriggerSpeed, 200);
    drive.set(ParId::HomingAcceleration, 20000);
    drive.set(ParId::HomingLagErrorStopLimit, 500);
    drive.set(ParId::HomingBlockLagError, 50);
    if (on) drive.switch_on();
    // The callback holds `this`, so a Machine must stay where it was constructed.
    drive.after_cycle = [this] {
      const double speed = drive.peek(ParId::SetSpeed);
      // Speeds near 0 are skipped without being remembered. The last real direction is kept
      // through a standstill, and the turn is counted once the axis moves again.
      if (std::abs(speed) < 1) return;
      // The product is negative when the direction has changed: 2000 followed by -200 counts, 2000
      // followed by 200 does not. The initial 0 keeps the first movement from counting.
      reversals += speed * last_speed < 0;
      last_speed = speed;
    };
  }

  bool homing() { return (static_cast<unsigned>(drive.peek(ParId::GeneralStatus)) & 0x80) != 0; }
  bool homed() { return drive.peek(ParId::HomePositionValid) == 0x200; }

  // Waits for the end of the procedure, then 200 cycles more for the axis to come to rest.
  // Whatever the outcome, the ordinary lag error limit of 1000 must be back in force and the
  // status bit must agree with the home position parameter.
  void finish() {
    drive.run_until([&] { return !homing(); });
    drive.run(200);
    EXPECT_FALSE(drive.has(StatusBit::MoveActive));
    EXPECT_EQ(drive.peek(ParId::LagErrorStopLimit), 1000);
    EXPECT_EQ(drive.has(StatusBit::Homed), homed());
  }

  void home(int position, int mode, int bits) {
    drive.set(ParId::StartHoming, position, mode, bits);
    finish();
  }

  /// What the drive calls a position of the machine.
  double name_of(double machine_position) {
    // Both scales differ by a constant once the axis is homed, so the axis may stand anywhere. If
    // the drive reads 90 while the plant is at 4990, the machine position 5000 is called 100.
    return drive.peek(ParId::ActualPosition) + machine_position - plant.position();
  }

  // Declared before the drive, which is built on it and must be destroyed first.
  host::ServoPlant plant;
  DriveBench drive{plant};
  int reversals = 0;
  double last_speed = 0;
};

TEST(Homing, EachModeFindsItsReferencePoint) {
  const Mechanics cam{.reference_switch = Zone{5000, 6000}};
  const Mechanics on_cam{.reference_switch = Zone{-500, 500}};
  // The search starts upwards, away from the switch, and has to turn at the end switch at 1000
  // before it finds the upper edge at -2000.
  const Mechanics cam_behind{.reference_switch = Zone{-3000, -2000}, .positive_end_switch = 1000};
  const Mechanics gate_ahead{.reference_switch = Zone{.from = 700}};
  const Mechanics gate_behind{.reference_switch = Zone{.from = -700}};
  const Mechanics ends{.positive_end_switch = 900, .negative_end_switch = -800};
  const Mechanics pulse{.encoder = {.reference_pulse = 400}};
  // The switch closes at 500 and the pulse follows at 800, so the pulse is the reference here and
  // the switch just selects which pulse counts.
  const Mechanics cam_and_pulse{.reference_switch = Zone{500, 2000},
                                .encoder = {.reference_pulse = 800}};
  const Mechanics block_and_pulse{.travel = {.to = 900}, .encoder = {.reference_pulse = 400}};
  const struct {
    Mechanics mechanics;
    int mode;
    int bits;
    // The place on the machine that must be called 100 afterwards, which is the position given
    // with the command.
    double reference;
    // Two turns mean that the axis overran the edge, went back and approached it again slowly.
    // With NegativeApproach the edge is taken on the way back, which saves one turn.
    int reversals;
    double tolerance = 1;
  } cases[] = {
      {cam, Switch, 0, 5000, 2},
      {cam, Switch, NegativeApproach, 5000, 1},
      {cam, Switch, NegativeEdge, 6000, 2},
      {cam, Switch, NoReversal, 5000, 0, 2},  // At the search speed.
      {on_cam, Switch, NegativeEdge, 500, 2},
      {on_cam, Switch, NegativeEdge | NoReversal, 500, 0},
      {cam_behind, Switch, NegativeEdge, -2000, 2},
      {gate_ahead, Gate, 0, 700, 2},
      {gate_behind, Gate, 0, -700, 1},
      {ends, EndSwitch, 0, 900, 2},
      {ends, EndSwitch, NegativeEdge, -800, 1},
      {pulse, Direct, Pulse, 400, 0},
      {cam_and_pulse, Switch, Pulse, 800, 2},
      {block_and_pulse, Block, NegativeApproach | Pulse, 400, 1},
  };
  for (const auto& [mechanics, mode, bits, reference, reversals, tolerance] : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << mode << ", bits " << bits << ", at " << reference);
    Machine machine{mechanics};
    machine.home(100, mode, bits);
    EXPECT_TRUE(machine.homed());
    EXPECT_NEAR(machine.name_of(reference), 100, tolerance);
    EXPECT_EQ(machine.reversals, reversals);
    EXPECT_EQ(machine.drive.take_errors(), Errors{});
  }
}

// Setting the position directly works with the controller off as well as on. The drive must report
// -12345 while the plant still stands at 77.
TEST(Homing, DirectHomingActsInItsOwnCycleAndMovesNothing) {
  for (const bool on : {false, true}) {
    Machine machine{{.start_position = 77}, on};
    machine.drive.set(ParId::StartHoming, -12345, Direct, 0);
    // Checked without running the drive any further, so the command must have taken effect by now.
    EXPECT_TRUE(machine.homed() && !machine.homing());
    machine.finish();
    EXPECT_EQ(machine.drive.peek(ParId::ActualPosition), -12345);
    EXPECT_EQ(machine.plant.position(), 77);
  }
}

TEST(Homing, APulseWithinTheBlockingDistanceIsPassedOver) {
  Machine machine{{.encoder = {.reference_pulse = 400}}};
  machine.drive.set(ParId::HomingTriggerSpeed, 2000);
  machine.drive.set(ParId::HomingPulseBlockingDistance, 0.1);
  machine.home(0, Direct, Pulse);
  EXPECT_NEAR(machine.name_of(10400), 0, 1);
  EXPECT_NEAR(machine.drive.peek(ParId::HomingPulseDistance), 0.94, 0.001);
}

TEST(Homing, WithTheControllerOffItWaitsUntilTheAxisIsTurnedPastThePulse) {
  Machine machine{{.encoder = {.reference_pulse = 400}}, false};
  machine.drive.set(ParId::ChangeBootState, 24);
  machine.drive.set(ParId::StartHoming, 0, Direct, Pulse);
  // The controller cannot be switched on in the middle of the procedure, which was started without
  // it.
  EXPECT_EQ(machine.drive.write(ParId::ControllerCommand, 258), ErrorCode::NotWritableWhileHoming);
  // Turns the axis by hand past the pulse at 400, which completes the homing.
  machine.plant.push(1000);
  machine.finish();
  EXPECT_TRUE(machine.homed());
  EXPECT_NEAR(machine.name_of(400), 0, 1);

  machine.drive.set(ParId::StartHoming, 0, Direct, Pulse);
  // A silent encoder ends the second attempt without a home position, and from then on even direct
  // homing is refused.
  machine.plant.faults.encoder_silent = true;
  machine.finish();
  EXPECT_FALSE(machine.homed());
  EXPECT_EQ(machine.drive.write(ParId::StartHoming, 0, Direct, 0), ErrorCode::HomingEncoderError);
}

TEST(Homing, ABlockIsFoundByTheLagErrorUnderALimitOfItsOwn) {
  Machine machine{{.travel = {.to = 8000}}};
  machine.drive.set(ParId::HomingPulseBlockingDistance, 0.1);
  machine.drive.set(ParId::StartHoming, 0, Block, NegativeApproach);
  machine.drive.run(100);
  // While homing is under way its own limit of 500 applies. That finish() finds 1000 again shows
  // that the ordinary limit is restored.
  EXPECT_EQ(machine.drive.peek(ParId::LagErrorStopLimit), 500);
  machine.finish();
  EXPECT_TRUE(machine.homed());
  EXPECT_NEAR(machine.name_of(8000), 0, 1);
  // With no pulse to look for, the axis backs off from the block by the blocking distance of 0.1
  // revolutions, or 1000 units, and needs a few more to stop.
  EXPECT_NEAR(machine.drive.peek(ParId::ActualPosition), -1005, 4);
}

TEST(Homing, AnAbsolutePositionIsMovedIntoTheSoftwareEndsByOneCountingRange) {
  Machine machine{{.start_position = -300, .encoder = {.type = GdvIfType::Encoder16}}, false};
  machine.home(1000, Absolute, 0);
  // The 16-bit encoder reads -300 as 65536 - 300 = 65236, to which the offset 1000 is added.
  EXPECT_EQ(machine.drive.peek(ParId::ActualPosition), 65536 - 300 + 1000);

  // Without software ends there is no range into which the position could be moved, so the
  // corrected mode is refused.
  EXPECT_EQ(machine.drive.write(ParId::StartHoming, 0, Corrected, 0),
            ErrorCode::HomingOffsetCorrectionImpossible);
  machine.drive.set(ParId::PositiveSoftwareEnd, 20000);
  machine.drive.set(ParId::NegativeSoftwareEnd, -20000);
  machine.home(1000, Corrected, 0);
  EXPECT_TRUE(machine.homed());
  // 66236 lies beyond the positive end of 20000. One counting range less gives 66236 - 65536 =
  // 700, which lies between the ends.
  EXPECT_EQ(machine.drive.peek(ParId::ActualPosition), 700);
}

TEST(Homing, AnEndSwitchThatMustNotBeTurnedAtAbortsWithAnError) {
  const Mechanics ends{.positive_end_switch = 900, .negative_end_switch = -800};
  // From the block at 300 the axis would have to back off 1000 units, to -700, but the negative
  // end switch at -100 comes first.
  const Mechanics block{.travel = {.to = 300}, .negative_end_switch = -100};
  // A switch search may turn at the first end switch and fails at the second, hence one reversal.
  // With NoReversal, or in gate mode, the first end switch already aborts it.
  const struct {
    Mechanics mechanics;
    int mode;
    int bits;
    ErrorCode error;
    int reversals;
  } cases[] = {
      {ends, Switch, 0, ErrorCode::HomingSwitchNotFound, 1},
      {ends, Switch, NoReversal, ErrorCode::HomingLimitSwitchClosed, 0},
      {ends, Gate, 0, ErrorCode::HomingLimitSwitchClosed, 0},
      {block, Block, NegativeApproach, ErrorCode::HomingLimitSwitchClosed, 1},
  };
  for (const auto& [mechanics, mode, bits, error, reversals] : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << mode << ", bits " << bits);
    Machine machine{mechanics};
    machine.drive.set(ParId::HomingPulseBlockingDistance, 0.1);
    machine.home(100, mode, bits);
    EXPECT_EQ(machine.drive.take_errors(), Errors{error});
    EXPECT_EQ(machine.reversals, reversals);
    EXPECT_FALSE(machine.homed());
  }
}

TEST(Homing, AnEndSwitchBehindTheAxisIsWiredWrongly) {
  Machine machine;
  machine.drive.set(ParId::StartHoming, 0, Switch, 0);
  machine.drive.run(100);
  // The axis is moving upwards when the negative end switch closes around it. A switch on the side
  // that the axis is leaving cannot be a regular end of the search.
  machine.plant.change_mechanics(
      [&](host::Mechanics& mechanics) { mechanics.negative_end_switch = 5000; });
  machine.finish();
  EXPECT_EQ(machine.drive.take_errors(), Errors{ErrorCode::HomingWrongLimitSwitch});
}

TEST(Homing, WhileItRunsOnlyAStopGetsThroughAndLeavesNothingBehind) {
  for (const ParId stop : {ParId::Quickstop, ParId::PowerOff}) {
    Machine machine;
    DriveBench& drive = machine.drive;
    // Nothing blocks this axis, so the procedure is still searching when the writes below arrive.
    drive.set(ParId::StartHoming, 0, Block, NegativeApproach);
    drive.run(100);
    EXPECT_EQ(drive.write(ParId::StartHoming, 0, Direct, 0), ErrorCode::NotWritableWhileHoming);
    EXPECT_EQ(drive.write(ParId::HomingSearchSpeed, 1), ErrorCode::NotWritableWhileHoming);
    EXPECT_EQ(drive.write(ParId::StartAbsoluteMove, 0, 0), ErrorCode::MoveWhileHoming);
    drive.set(stop);
    // The stop must end the procedure at once, and finish() then checks that the lag error limit
    // has been restored.
    EXPECT_FALSE(machine.homing());
    machine.finish();
    EXPECT_FALSE(machine.homed());
  }
}

TEST(Homing, ARefusedCommandNamesItsReasonAndVoidsTheHomePosition) {
  // For a setting out of range the error also carries the number of the parameter at fault, so the
  // user learns which one to correct.
  const auto invalid = [](ParId id) {
    return DriveError{ErrorCode::HomingParameterOutOfRange, id};
  };
  const DriveError bad_bits = invalid(ParId::HomingModeBits);
  // A row may change one setting before the command. The others write 0 to a user variable, which
  // has no effect on homing. The limits 1999 and 19999 are just below the search speed 2000 and
  // the acceleration 20000, and clearing a bit of the active levels makes an open switch read as
  // closed.
  const struct {
    int mode;
    int bits;
    DriveError error;
    ParId setting = ParId::UserInteger1;
    double value = 0;
  } cases[] = {
      {7, 0, ErrorCode::HomingModeNotForHardware},
      {9, 0, ErrorCode::HomingModeNotForHardware},
      {3, 0, invalid(ParId::HomingMode)},
      {Direct, 32, bad_bits},
      {Switch, NoReversal | NegativeSearch, bad_bits},
      {Gate, NoReversal | NegativeApproach, bad_bits},
      {EndSwitch, Pulse, bad_bits},
      {EndSwitch, NoReversal | NegativeApproach, ErrorCode::HomingLimitSwitchClosed},
      {Block, 0, bad_bits},
      {Block, NegativeApproach, invalid(ParId::HomingBlockLagError), ParId::HomingBlockLagError},
      {Switch, 0, invalid(ParId::HomingSearchSpeed), ParId::MaxNegativeSpeed, 1999},
      {Direct, Pulse, invalid(ParId::HomingTriggerSpeed), ParId::HomingTriggerSpeed},
      {Gate, 0, invalid(ParId::HomingAcceleration), ParId::MaxNegativeDeceleration, 19999},
      {Switch, NoReversal, ErrorCode::HomingLimitSwitchClosed, ParId::InputActiveLevels, 31 - 2},
      {Direct, 0, ErrorCode::HomingWithBothLimitSwitches, ParId::InputActiveLevels, 31 - 6},
      {Switch, 0, ErrorCode::HomingWithControllerOff, ParId::ControllerCommand, 259},
      {Direct, 0, ErrorCode::HomingWhileMoving, ParId::StartCyclicSpeedMove, 260},
  };
  for (const auto& [mode, bits, error, setting, value] : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << mode << ", bits " << bits);
    Machine machine;
    // Homes the axis first, so that there is a valid home position for the refused command to
    // void.
    machine.home(0, Direct, 0);
    machine.drive.set(setting, value);
    EXPECT_EQ(machine.drive.write(ParId::StartHoming, 0, mode, bits), error);
    EXPECT_FALSE(machine.homed() || machine.homing());
    EXPECT_EQ(machine.drive.peek(ParId::LagErrorStopLimit), 1000);
  }

  Machine machine;
  // NaN fails every ordered comparison, so a range check must be written to refuse it along with
  // negative values.
  for (const double value : {-1.0, std::nan("")}) {
    EXPECT_EQ(machine.drive.write(ParId::HomingAcceleration, value),
              invalid(ParId::HomingAcceleration));
  }
  EXPECT_EQ(machine.drive.write(ParId::HomingBlockLagError, 1001).code,
            ErrorCode::RealAboveMaximum);
}

/// The same procedure started by the library's block, through the NC manager.
class HomingBlock : public AxisRig {
 protected:
  // The same figures as in Machine, given here through the axis structure, with the switch at 5000
  // to 6000.
  HomingBlock() {
    described.with_period(0, 1).with_servo_plant().with_parameters([](KVX10AXIS_typ& axis) {
      axis.limits.lag_error_stop = 1000;
      axis.homing.search_speed = 2000;
      axis.homing.trigger_speed = 200;
      axis.homing.acceleration = 20000;
    });
    plant().change_mechanics([&](host::Mechanics& mechanics) {
      mechanics.reference_switch = host::Zone{5000, 6000};
    });
  }

  host::ServoPlant& plant() { return described.plant_as<host::ServoPlant>(); }
};

TEST_F(HomingBlock, FindsTheReferenceSwitchAndReportsDone) {
  power_on();
  int reversals = 0;
  double last_speed = 0;
  // The callback refers to the two locals, so they have to outlive the cycles that the test runs.
  each_cycle([&] {
    const double speed = plant().speed();
    if (std::abs(speed) < 100) return;  // The position loop's own trembling at standstill.
    reversals += speed * last_speed < 0;
    last_speed = speed;
  });
  EXPECT_EQ(execute(MC_Home, {.Position = 100, .HomingMode = HomingMode::ReferenceSwitch}),
            Outcome::done());
  run_for(200ms);
  EXPECT_EQ(reversals, 2);
  EXPECT_EQ(read_par<std::uint32_t>(ParId::HomePositionValid), 0x200u);
  const double drive_position = read_par<std::int32_t>(ParId::ActualPosition);
  // The drive's scale is shifted against the plant's by a constant, so adding 5000 minus the
  // plant's position gives the drive's name for the switch edge.
  EXPECT_NEAR(drive_position + 5000 - plant().position(), 100, 1);
}

}  // namespace
}  // namespace kvx10::test
