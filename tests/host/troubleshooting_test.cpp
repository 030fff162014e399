// The mistakes that the troubleshooting table in docs/ explains, with what each one shows.

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/host/error_texts.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/mc.hpp>

namespace kvx10::host {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

/// One axis that powers, homes unless told not to, and moves to 100, while `MC_ReadAxisError`
/// shows its records with their English texts and `MC_ReadStatus` its state.
class Mistakes : public testing::Test {
 protected:
  // Only the machine is set up here. The Controller follows in `start`, so a test can still change
  // limits or add axes before it.
  Mistakes() { machine.add_axis("Feeder", feeder).on_software_drive(1); }

  // Points all blocks at `target`, builds the Controller from the machine as it is now, and adds
  // the program. No cycle runs yet.
  void start(KVX10AXIS_typ& target, float velocity = 50, bool homing = true) {
    power = {.Axis = &target, .Enable = true};
    home = {.Axis = &target, .HomingMode = HomingMode::Direct};
    move = {.Axis = &target,
            .Position = 100,
            .Velocity = velocity,
            .Acceleration = 100,
            .Deceleration = 100};
    errors = {.Axis = &target, .DataAddress = text, .DataLength = sizeof text};
    std::strcpy(errors.DataObjectName, "$$DgxEtxEn");
    errors.Enable = true;
    status = {.Axis = &target, .Enable = true};
    plc.emplace(machine);
    target.message.text.columns = 80;  // the start clears the axis structure
    // `homing` is captured by value because it is a parameter and the program runs long after
    // `start` has returned.
    plc->add_program(TaskClass{1}, [&, homing] {
      MC_Power(&power);
      home.Execute = homing && power.Status;
      MC_Home(&home);
      // Without homing the move is commanded as soon as the axis has power, which is the mistake
      // that one test wants.
      move.Execute = power.Status && (!homing || home.Done);
      MC_MoveAbsolute(&move);
      MC_ReadAxisError(&errors);
      MC_ReadStatus(&status);
    });
  }

  void run(KVX10AXIS_typ& target, float velocity = 50, bool homing = true) {
    start(target, velocity, homing);
    plc->run_for(5s);
  }

  /// The records as `MC_ReadAxisError` shows them one after the other, each acknowledged in turn:
  /// its number, then its text with the blanks that pad the lines squeezed to one.
  std::vector<std::string> shown_records() {
    // Uses up controller time, 20 ms for each record, and empties the axis's list. With no record
    // it returns at once and the clock stands still.
    std::vector<std::string> shown;
    // The limit of 8 ends the loop even if an acknowledgement has no effect.
    for (int record = 0; record < 8 && errors.AxisErrorCount != 0; ++record) {
      // `strnlen` stops at the end of the buffer, in case a text fills it without a terminator.
      std::istringstream words{std::string{text, strnlen(text, sizeof text)}};
      std::string line = std::to_string(static_cast<unsigned>(errors.AxisErrorID));
      for (std::string word; words >> word;) line += ' ' + word;
      shown.push_back(line);
      // Each record needs a new rising edge, so the input is held for 10 ms and then released for
      // 10 ms before the next round.
      errors.Acknowledge = true;
      plc->run_for(10ms);
      errors.Acknowledge = false;
      plc->run_for(10ms);
    }
    return shown;
  }

  KVX10AXIS_typ feeder{};
  Machine machine;
  // Empty until `start`; a test must not use it before.
  std::optional<Controller> plc;
  MC_Power_typ power{};
  MC_Home_typ home{};
  MC_MoveAbsolute_typ move{};
  MC_ReadAxisError_typ errors{};
  MC_ReadStatus_typ status{};
  // Room for three lines of the 80 columns set in `start`.
  char text[240]{};
};

TEST_F(Mistakes, AnAxisThatIsNotDeployedIsInvalid) {
  // Never added to the machine, so nothing sets up this structure. The blocks themselves must
  // notice that.
  KVX10AXIS_typ undeployed{};
  run(undeployed);
  EXPECT_TRUE(power.Error);
  EXPECT_EQ(power.ErrorID, ErrorCode::AxisStructureInvalid);
}

TEST_F(Mistakes, AMoveBeforeHomingIsRefused) {
  run(feeder, 50, /*homing*/ false);
  EXPECT_TRUE(move.Error);
  EXPECT_EQ(move.ErrorID, ErrorCode::AxisNotHomed);
}

TEST_F(Mistakes, ASpeedAboveTheLimitIsTheDrivesError) {
  // The block reports only the general `InvalidInput`. The cause, 5026, is in the axis's records,
  // ahead of the record that the block itself adds.
  run(feeder, 1e7F);
  EXPECT_TRUE(move.Error);
  EXPECT_EQ(move.ErrorID, ErrorCode::InvalidInput);
  EXPECT_THAT(
      shown_records(),
      ElementsAre("5026 Basis movements: Start movement with absolute target position Basis "
                  "movement parameters (with override) exceed speed limit value",
                  "29217 Invalid input parameter PLCopen_FB: FB_MC_MoveAbsolute"));
}

TEST_F(Mistakes, ATargetBeyondASoftwareEndIsTheDrivesError) {
  // Must come before `run`, which builds the Controller. The target of 100 then lies beyond the
  // end at 50.
  machine.axis("Feeder").with_parameters([](auto& p) { p.limits.positive_software_end = 50; });
  run(feeder);
  EXPECT_EQ(move.ErrorID, ErrorCode::InvalidInput);
  EXPECT_EQ(feeder.message.current.number, ErrorCode{5001});
}

// A configured node that does not answer holds up the start of the whole network, the other
// drives included, until its time-out of 45 s; then its blocks lose the drive.
TEST_F(Mistakes, AnAbsentNodeTimesOutTheStartAfter45Seconds) {
  KVX10AXIS_typ conveyor{};
  machine.add_axis("Conveyor", conveyor).on_powerlink(3);
  machine.powerlink().drive(3).plugged_in = false;
  // The blocks watch the absent conveyor, while `feeder` serves as the other drive that is held
  // up.
  start(conveyor);

  // 1 s short of the time-out: the block is still waiting, without an error, and the feeder's
  // network is not running either.
  plc->run_for(44s);
  EXPECT_TRUE(power.Busy);
  EXPECT_FALSE(power.Error);
  EXPECT_NE(feeder.network.phase, NetPhase::Running);
  EXPECT_THAT(shown_records(), IsEmpty());

  // Now 46 s in all, since reading an empty list took no time. The error appears and the feeder is
  // released.
  plc->run_for(2s);
  EXPECT_TRUE(power.Error);
  EXPECT_EQ(power.ErrorID, ErrorCode::CommunicationLost);
  EXPECT_TRUE(status.Errorstop);
  EXPECT_EQ(feeder.network.phase, NetPhase::Running);
  EXPECT_THAT(shown_records(),
              ElementsAre("29265 Loss of communication with the drive PLCopen_FB: FB_MC_Power",
                          "32280 Timeout for enable of acyclic network communication Timeout "
                          "[sec]: 45"));

  // Plugged in, the node starts by itself; a reset and a new power-on bring the axis back.
  plc->drive(3).plug_in();
  MC_Reset_typ reset{.Axis = &conveyor};
  // A second program beside the first. It refers to the local `reset`, so the Controller must not
  // run on after this test's body.
  plc->add_program(TaskClass{1}, [&] { MC_Reset(&reset); });
  plc->run_for(10s);
  EXPECT_EQ(conveyor.network.phase, NetPhase::Running);
  reset.Execute = true;
  // `MC_Power` needs its input to fall and rise again after the error, so it is switched off while
  // the reset runs and on again afterwards.
  power.Enable = false;
  plc->run_for(100ms);
  EXPECT_TRUE(reset.Done);
  power.Enable = true;
  plc->run_for(100ms);
  EXPECT_TRUE(power.Status);
}

// With `NetworkInit="BasisInitOff"` an absent node holds up nothing, and waits without an error.
TEST(OptionalNodes, AnAbsentNodeWithoutBasisInitialisationHoldsUpNothing) {
  KVX10AXIS_typ conveyor{};
  KVX10AXIS_typ lift{};
  Machine machine;
  machine.add_axis("Conveyor", conveyor).on_powerlink(1);
  // The attribute is set on this axis alone; the conveyor keeps the usual start.
  machine.add_axis("Lift", lift).on_powerlink(2).with_attribute("NetworkInit", "BasisInitOff");
  machine.powerlink().drive(2).plugged_in = false;
  Controller plc{machine};
  MC_Power_typ conveyor_power{.Axis = &conveyor, .Enable = true};
  MC_Power_typ lift_power{.Axis = &lift, .Enable = true};
  plc.add_program(TaskClass{1}, [&] {
    MC_Power(&conveyor_power);
    MC_Power(&lift_power);
  });
  // Well below the 45 s that an absent node would otherwise cost.
  EXPECT_TRUE(plc.run_until([&] { return conveyor_power.Status; }, 5s));
  // Longer than the 45 s time-out, to show that it does not apply to this node: its block stays
  // busy and no record appears.
  plc.run_for(60s);
  EXPECT_TRUE(lift_power.Busy);
  EXPECT_FALSE(lift_power.Error);
  EXPECT_EQ(lift.network.phase, NetPhase::NotInitialised);
  EXPECT_EQ(lift.message.count(), 0);
}

TEST(OptionalNodes, ANodeWithoutBasisInitialisationStartsOnRequest) {
  KVX10AXIS_typ conveyor{};
  KVX10AXIS_typ lift{};
  Machine machine;
  machine.add_axis("Conveyor", conveyor).on_powerlink(1);
  machine.add_axis("Lift", lift).on_powerlink(2).with_attribute("NetworkInit", "BasisInitOff");
  Controller plc{machine};
  MC_Power_typ conveyor_power{.Axis = &conveyor, .Enable = true};
  MC_Power_typ lift_power{.Axis = &lift, .Enable = true};
  // Called in every cycle from the start but without `Execute`, so nothing happens until the test
  // raises it.
  MC_QX_NetworkInit_typ start_lift{.Axis = &lift, .Command = NetworkInitCommand::Restart};
  plc.add_program(TaskClass{1}, [&] {
    MC_Power(&conveyor_power);
    MC_Power(&lift_power);
    MC_QX_NetworkInit(&start_lift);
  });
  ASSERT_TRUE(plc.run_until([&] { return conveyor_power.Status; }, 5s));
  // The node is plugged in this time and still does not start by itself.
  plc.run_for(1s);
  EXPECT_EQ(lift.network.phase, NetPhase::NotInitialised);

  start_lift.Execute = true;
  // `Done` does not serve as proof that the drive is ready: the power has its own, much longer
  // wait below. `lift_power` was enabled all along and needs no new edge.
  EXPECT_TRUE(plc.run_until([&] { return start_lift.Done; }, 1s));
  EXPECT_TRUE(plc.run_until([&] { return lift_power.Status; }, 30s));
  EXPECT_EQ(lift.network.phase, NetPhase::Running);
  EXPECT_TRUE(conveyor_power.Status);
  EXPECT_EQ(conveyor.message.count(), 0);
}

/// A servo axis, homed where it stands, that an application moves: the rows of the table about
/// moves that end in ErrorStop, and about what `MC_Power` does afterwards.
class StoppedMoves : public testing::Test {
 protected:
  // Each test begins with the axis powered and homed. The software end at 3000 leaves room for the
  // move to 2000 but stops a velocity move, which has no target.
  StoppedMoves() {
    machine.add_axis("Servo", servo)
        .on_software_drive(1)
        .with_servo_plant()
        .with_parameters([](auto& p) { p.limits.positive_software_end = 3000; });
    plc.emplace(machine);
    // All blocks are called in every cycle, and the tests only set their inputs. `MC_ReadStatus`
    // comes last and so shows the state after the others have acted.
    plc->add_program(TaskClass{1}, [this] {
      MC_Power(&power);
      home.Execute = power.Status;
      MC_Home(&home);
      MC_MoveAbsolute(&move);
      MC_MoveVelocity(&velocity);
      MC_Reset(&reset);
      MC_ReadStatus(&status);
    });
    // An `EXPECT` because GoogleTest's `ASSERT` macros cannot be used in a constructor.
    EXPECT_TRUE(plc->run_until([this] { return home.Done; }, 5s));
  }

  /// Each record's number and its first line.
  std::vector<std::string> records() {
    std::vector<std::string> shown;
    // Takes the first line alone, so that details on further lines do not matter to the
    // comparison. A record without lines would throw.
    for (const AxisErrorText& error : read_error_texts(*plc, servo)) {
      shown.push_back(std::to_string(to_underlying(error.number)) + ' ' + error.lines.at(0));
    }
    return shown;
  }

  KVX10AXIS_typ servo{};
  Machine machine;
  std::optional<Controller> plc;
  MC_Power_typ power{.Axis = &servo, .Enable = true};
  MC_Home_typ home{.Axis = &servo, .HomingMode = HomingMode::Direct};
  MC_MoveAbsolute_typ move{
      .Axis = &servo, .Position = 2000, .Velocity = 2000, .Acceleration = 1e4, .Deceleration = 1e4};
  MC_MoveVelocity_typ velocity{
      .Axis = &servo, .Velocity = 2000, .Acceleration = 1e4, .Deceleration = 1e4};
  MC_Reset_typ reset{.Axis = &servo};
  MC_ReadStatus_typ status{.Axis = &servo, .Enable = true};
};

TEST_F(StoppedMoves, ALagErrorEndsAMoveWith29215AndTheRecordsHoldTheCause) {
  move.Execute = true;
  ASSERT_TRUE(plc->run_until([this] { return move.Busy; }, 1s));
  // Set only once the move is busy, so that the axis is held during the movement. The plant
  // reached through `machine` is the one that the running Controller works with.
  machine.axis("Servo").plant_as<ServoPlant>().faults.blocked = true;
  ASSERT_TRUE(plc->run_until([this] { return move.Error; }, 5s));
  EXPECT_EQ(move.ErrorID, ErrorCode::DiscreteMovementNotPossible);
  EXPECT_TRUE(status.Errorstop);
  // Gives the records that follow the move's error time to arrive before the list is read.
  plc->run_for(100ms);
  EXPECT_THAT(records(), ElementsAre("29215 Discrete movement not possible",
                                     "4007 Lag error stop limit exceeded",
                                     "29209 The drive is in error state"));
}

TEST_F(StoppedMoves, ASoftwareEndEndsAVelocityMoveWith29216AndTheRecordsHoldTheCause) {
  // At 2000 per second the axis needs about 1.5 s to reach the end at 3000, well within the 5 s.
  velocity.Execute = true;
  ASSERT_TRUE(plc->run_until([this] { return velocity.Error; }, 5s));
  EXPECT_EQ(velocity.ErrorID, ErrorCode::ContinuousMovementNotPossible);
  EXPECT_TRUE(status.Errorstop);
  EXPECT_TRUE(power.Status);  // the controller stays on
  EXPECT_THAT(records(), ElementsAre("29216 Continuous movement not possible",
                                     "5003 Positive SW limit reached"));
}

TEST_F(StoppedMoves, MCPowerKeepsItsErrorAfterMCResetUntilEnableFallsAndRises) {
  move.Execute = true;
  ASSERT_TRUE(plc->run_until([this] { return move.Busy; }, 1s));
  machine.axis("Servo").plant_as<ServoPlant>().faults.blocked = true;
  // Waits for the error of `MC_Power`, not of the move, because that is the one whose lifetime is
  // tested.
  ASSERT_TRUE(plc->run_until([this] { return power.Error; }, 5s));
  // The cause and the command are both taken away before the reset, so neither can bring the axis
  // to a stop again.
  machine.axis("Servo").plant_as<ServoPlant>().faults.blocked = false;
  move.Execute = false;

  reset.Execute = true;
  ASSERT_TRUE(plc->run_until([this] { return reset.Done; }, 1s));
  // A full second with `Enable` still set shows that waiting does not clear the error. The axis
  // has left ErrorStop and is disabled, yet the block still reports its old error.
  plc->run_for(1s);
  EXPECT_TRUE(status.Disabled);
  EXPECT_TRUE(power.Error);
  EXPECT_EQ(power.ErrorID, ErrorCode::DriveInErrorState);
  EXPECT_FALSE(power.Status);

  power.Enable = false;
  // Long enough for the program to call the block with the input low; a change back without a
  // cycle in between would go unseen.
  plc->run_for(10ms);
  power.Enable = true;
  EXPECT_TRUE(plc->run_until([this] { return power.Status && status.StandStill; }, 1s));
}

}  // namespace
}  // namespace kvx10::host
