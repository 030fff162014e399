// The holding brake, through the library, the NC manager and the drive.

#include <gmock/gmock.h>

#include <kvx10/host/plants.hpp>

#include "frame/locks.hpp"
#include "frame/records/mc_list.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::Field;

// Two bits of the brake status, 4 + 1. The status reaches this value only after the release delay
// has run out.
constexpr std::uint32_t released_and_commanded = 5;

struct Brake : AxisRig {
  // The mechanics take 50 ms each way, less than the delays of 200 ms and 300 ms set for the drive
  // below, so the brake has moved before the drive reports it. The pointer is shared so that the
  // tests can look into the plant while the rig runs it.
  std::shared_ptr<host::ServoPlant> plant = std::make_shared<host::ServoPlant>(
      host::Mechanics{.brake = {{.release_time = 50ms, .engage_time = 50ms}}});

  Brake() { described.with_plant(plant); }

  void SetUp() override {
    write_par(ParId::BrakeReleaseDelay, 0.2f);
    write_par(ParId::BrakeEngagingDelay, 0.3f);
    // Drops the two writes above, so that a test can compare the whole record with what its own
    // blocks have written.
    writes.clear();
  }

  Outcome operate(BrakeCommand command) {
    return execute(MC_QX_BrakeOperation, {.BrakeCommand = command});
  }

  // Adds a new block on each call and runs it to its end. The outcome is left to the caller, who
  // finds it, with the other outputs, in the block returned.
  MC_QX_BrakeControl_typ& control(BrakeControlCommand command) {
    auto& block = add(MC_QX_BrakeControl, {.Command = command});
    (void)execute(block);
    return block;
  }

  std::uint32_t brake_status() { return read_par<std::uint32_t>(ParId::BrakeStatus); }
};

TEST_F(Brake, ReleaseOpensTheBrakeAfterItsDelayAndEngageClosesIt) {
  run_cycles();
  ASSERT_EQ(operate(BrakeCommand::Release), Outcome::done());
  EXPECT_EQ(plant->signals().release_brake, 1);
  // Done comes with the output, not with the brake's movement: the status needs the release delay
  // of 200 ms, and 250 ms cover it.
  run_for(250ms);
  EXPECT_EQ(brake_status(), released_and_commanded);
  EXPECT_FALSE(plant->brake_holds());
  EXPECT_TRUE(control(BrakeControlCommand::ReadStatus).BrakeStatus);

  auto& status = control(BrakeControlCommand::ReadStatus);
  status.Execute = false;
  run_cycles();
  EXPECT_FALSE(status.BrakeStatus) << "shown only while Execute stays true";

  ASSERT_EQ(operate(BrakeCommand::Engage), Outcome::done());
  EXPECT_EQ(plant->signals().release_brake, 0);
  // The output has dropped, but the engaging delay of 300 ms still runs and the status isn't 0
  // yet; the 350 ms below see it through.
  EXPECT_NE(brake_status(), 0U);
  run_for(350ms);
  EXPECT_EQ(brake_status(), 0U);
  EXPECT_TRUE(plant->brake_holds());
  EXPECT_FALSE(control(BrakeControlCommand::ReadStatus).BrakeStatus);
}

TEST_F(Brake, ControlEngagesAndReleasesAsOperationDoes) {
  run_cycles();
  EXPECT_EQ(Outcome::of(control(BrakeControlCommand::Release)), Outcome::done());
  EXPECT_EQ(plant->signals().release_brake, 1);
  EXPECT_EQ(Outcome::of(control(BrakeControlCommand::Engage)), Outcome::done());
  EXPECT_EQ(plant->signals().release_brake, 0);
  // The match is exact in number and order, so a block that wrote a command twice would fail here.
  EXPECT_THAT(writes, ElementsAre(DriveWrite{ParId::BrakeCommand, 259},
                                  DriveWrite{ParId::BrakeCommand, 258}));
}

TEST_F(Brake, OperationIsRefusedOnAPoweredAxis) {
  power_on();
  // Powering the axis leaves writes of its own, which would spoil the check that a refused command
  // writes nothing.
  writes.clear();
  EXPECT_EQ(operate(BrakeCommand::Release), Outcome::failed(ErrorCode::NotInThisState));
  // Both the command and the state of the axis are wrong here; the input is checked first and
  // gives the error.
  EXPECT_EQ(operate(BrakeCommand{2}), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_TRUE(writes.empty());
}

TEST_F(Brake, TheSoftwareDriveGetsOnlyTheFlagsItKnows) {
  run_cycles();
  auto& configure = add(MC_QX_BrakeControl, {.Command = BrakeControlCommand::WriteConfiguration,
                                             .BrakeConfiguration = {.ConfigFlag1 = 1,
                                                                    .ConfigFlag2 = 1,
                                                                    .ConfigFlag3 = 1,
                                                                    .ConfigFlag7 = 1,
                                                                    .FilterTime = 20}});
  ASSERT_EQ(execute(configure), Outcome::done());
  // One write is all there may be: the filter time leads to none of its own on this drive.
  EXPECT_THAT(writes, ElementsAre(DriveWrite{ParId::BrakeMode, 77}));
  EXPECT_EQ(read_par<std::uint16_t>(ParId::BrakeMode), 77);
}

TEST_F(Brake, ControlRefusesWhatTheAxisCannotDo) {
  const struct {
    BrakeControlCommand command;
    ErrorCode error;
  } cases[] = {
      {BrakeControlCommand{3}, ErrorCode::InvalidInput},
      {BrakeControlCommand::RunTest, ErrorCode::InvalidInput},  // Not on the software drive.
      {BrakeControlCommand::WriteTestParameters, ErrorCode::InvalidInput},
      {BrakeControlCommand::WriteConfiguration, ErrorCode::NotInThisState},  // Powered.
  };
  // The axis is powered for all rows, so the first three show that a command the drive can't carry
  // out is refused before the state is looked at. Only the configuration gets as far as
  // NotInThisState.
  power_on();
  for (const auto& each : cases) {
    EXPECT_EQ(Outcome::of(control(each.command)), Outcome::failed(each.error))
        << to_underlying(each.command);
  }
}

/// On an emulated drive, which has the brake test.
struct BrakeTest : AxisRig {
  BrakeTest() { use_emulated_drive(); }

  // Only adds the block; the caller starts it, with trigger to act while the test runs or with
  // execute to wait for its end.
  MC_QX_BrakeControl_typ& test(BrakeTestParameters parameters) {
    return add(MC_QX_BrakeControl, {.Command = BrakeControlCommand::WriteParametersAndRunTest,
                                    .TestParameters = parameters});
  }
};

TEST_F(BrakeTest, TheEmulatedDriveReleasesAndEngagesAsTheSoftwareDriveDoes) {
  run_cycles();
  ASSERT_EQ(execute(MC_QX_BrakeOperation, {.BrakeCommand = BrakeCommand::Release}),
            Outcome::done());
  // This fixture sets no brake delays, so the status is awaited rather than read after a fixed
  // time.
  EXPECT_TRUE(run_until([&] { return drive().read<std::uint32_t>(ParId::BrakeStatus) == 5; }));
  ASSERT_EQ(execute(MC_QX_BrakeOperation, {.BrakeCommand = BrakeCommand::Engage}), Outcome::done());
  EXPECT_TRUE(run_until([&] { return drive().read<std::uint32_t>(ParId::BrakeStatus) == 0; }));
}

TEST_F(BrakeTest, WritesItsParametersRunsTheTestAndEndsWhenTheDriveHas) {
  make_ready();
  // Forgets what powering the axis sent, so that the last writes looked up below are those of the
  // test.
  drive().requests.clear();
  // A duration of 0 stands for the default, which reaches the drive as 0.1.
  auto& block = test({.TestTorque = 2, .TestDuration = 0, .PositionErrorLimit = 1.5f});
  trigger(block);
  EXPECT_TRUE(block.Busy);
  ASSERT_EQ(await(block), Outcome::done());
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);

  // Gives the last value written, or -1 for a parameter never written, which matches none of the
  // positive values expected.
  const auto value_of = [&](ParId par_id) {
    const auto written = drive().writes_of(par_id);
    return written.empty() ? -1.0f : written.back().value<float>();
  };
  EXPECT_EQ(value_of(ParId::BrakeTestTorque), 2.0f);
  EXPECT_EQ(value_of(ParId::BrakeTestDuration), 0.1f);
  // The limit is given in units and sent in revolutions: times units_factor for drive units, then
  // times revolutions over units of the encoder.
  EXPECT_EQ(value_of(ParId::BrakeTestPositionErrorLimit),
            1.5f * units_factor * axis.encoder.revolutions / axis.encoder.units);
  ASSERT_FALSE(drive().writes_of(ParId::BrakeCommand).empty());
  EXPECT_EQ(drive().writes_of(ParId::BrakeCommand).back().value<std::uint16_t>(), 1);
}

TEST_F(BrakeTest, AFailedTestGivesItsErrorAndLeavesTheAxisAtStandStill) {
  make_ready();
  auto& block = test({.TestTorque = 2, .TestDuration = 0.05f});
  trigger(block);
  // Set after the start, so that the block finds this status when it looks for the result of its
  // test.
  drive().set(ParId::BrakeStatus, std::uint32_t{0x18});
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::BrakeTestFailed));
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
}

TEST_F(BrakeTest, AStatusThatCannotBeReadEndsTheTestAtStandStill) {
  make_ready();
  // The drive turns down each read of the status, so the block can't learn how the test ended. It
  // must fail and still give the axis back, or the axis would stay in the brake test state and
  // refuse movements.
  drive().refuse(ParId::BrakeStatus, ErrorCode{1});
  auto& block = test({.TestTorque = 2});
  EXPECT_EQ(execute(block), Outcome::failed(ErrorCode::ParListTransferFailed));
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
  EXPECT_EQ(execute(MC_Halt, {}), Outcome::done()) << "the axis takes movements again";
}

// A block that holds the axis's lock may be amidst a check of the state and its write: the test
// that has ended gives the axis back only once the lock is free again.
TEST_F(BrakeTest, TheEndOfTheTestGivesTheAxisBackOnlyUnderItsLock) {
  make_ready();
  auto& block = test({.TestTorque = 2, .TestDuration = 0.05f});
  trigger(block);
  constexpr std::uint8_t pause = 5, await_status = 4;
  constexpr std::uint32_t test_running = 1 << 3;
  // Waits until the drive has ended the test while the block still pauses between two reads. The
  // next read is then the one that finds the end, and the lock can be taken before its answer is
  // used.
  ASSERT_TRUE(run_until([&] {
    return block.State == pause &&
           (drive().read<std::uint32_t>(ParId::BrakeStatus) & test_running) == 0;
  }));
  ASSERT_TRUE(run_until([&] { return block.State == await_status; }));

  mc::McObj& object = *axis.nc_object->mc_obj;
  ASSERT_TRUE(mc::lockMcObj(object));
  // The answer has arrived, so from here on only the lock keeps the block from finishing. It must
  // wait without an outcome and leave the state alone.
  ASSERT_TRUE(run_until([&] { return object.list.header.done; }));
  run_cycles(3);
  EXPECT_EQ(Outcome::of(block), Outcome::none());
  EXPECT_EQ(object.state, McAxisState::BrakeTest);

  mc::unlockMcObj(object);
  EXPECT_EQ(await(block), Outcome::done());
  EXPECT_EQ(object.state, McAxisState::StandStill);
}

TEST_F(BrakeTest, TheMeasuredErrorIsShownInUnits) {
  make_ready();
  drive().set(ParId::BrakeTestPositionError, 30.0f);
  auto& block = add(MC_QX_BrakeControl, {.Command = BrakeControlCommand::RunTest});
  // RunTest sends no parameters first. The 30 revolutions from the drive are turned into units by
  // the inverse of the conversion used for the error limit.
  ASSERT_EQ(execute(block), Outcome::done());
  EXPECT_FLOAT_EQ(block.PositionError,
                  30.0f * axis.encoder.units / (axis.encoder.revolutions * units_factor));
}

TEST_F(BrakeTest, TheDurationMayNotBeTooShort) {
  make_ready();
  // The limit lies between 0.0005 and 0.0008. A duration of 0 isn't caught by it, since it asks
  // for the default.
  EXPECT_EQ(execute(test({.TestDuration = 0.0005f})), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(test({.TestDuration = 0.0008f})), Outcome::done());
}

}  // namespace
}  // namespace kvx10::test
