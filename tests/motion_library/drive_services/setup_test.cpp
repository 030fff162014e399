// The motor and controller setups, on an emulated drive whose setups end when the test says so.

#include <algorithm>
#include <string_view>
#include <vector>

#include "frame/locks.hpp"
#include "frame/records/mc_obj.hpp"
#include "support/axis_rig.hpp"
#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

// Takes the setup blocks through start, poll, end, save and stop on an emulated drive. A test
// starts a setup, lets cycles run and then writes the quality and state that the drive shows, so
// it decides when and how the setup ends. In between, the tests look at what a setup holds on its
// axis: the axis state, the owner, the setup semaphore, the record in axis.setup and the parameter
// lists kept waiting. A setup that ends, fails or is stopped has to give these back, or the next
// block on the axis would be refused or wait.
constexpr std::uint32_t setup_running = 1;

/// What the NC manager's network trace holds.
struct NetworkTrace : ManagerTest {
  using ManagerTest::trace_records;
};

struct Setups : AxisRig {
  // GoogleTest builds the fixture anew for each test, so both settings are in place before any
  // test body runs.
  Setups() {
    use_emulated_drive();
    machine.powerlink().drive(1).korvex_id = 5;
  }

  // The object name matters beyond the start: the save tests look for a data module called im1
  // afterwards.
  static SetupInductionMotorParameter induction_motor() {
    SetupInductionMotorParameter p{.RatedVoltage = 400,
                                   .RatedCurrent = 2.5F,
                                   .RatedSpeed = 1450,
                                   .RatedFrequency = 50,
                                   .PowerFactor = 0.8F,
                                   .TrippingTime = 10};
    set_text(p.Header.DataObjectName, "im1");
    return p;
  }

  // Each call adds an instance of its own, so a stop or save made here comes from another block
  // than the start. To command the same instance, a test changes its Command and executes it
  // again.
  MC_QX_SetupInductionMotor_typ& add_setup(Action command) {
    return add(MC_QX_SetupInductionMotor, {.Command = command, .Parameter = induction_motor()});
  }

  // The ids come in the order of the recorded requests, with duplicates kept and reads left out.
  // They reach back to the last clear of the requests, so a test clears them before the part it
  // wants to examine.
  std::vector<ParId> written() {
    std::vector<ParId> ids;
    for (const auto& request : drive().requests) {
      if (request.is_write()) ids.push_back(request.par_id);
    }
    return ids;
  }

  /// What the drive shows at the end of a setup.
  void end_setup(float quality) {
    // The quality goes first, so that whoever sees state 0 finds the new quality beside it. With
    // 87.5 the setup ends done, with 0 it fails.
    drive().set(ParId::SetupQuality, quality);
    drive().set(ParId::SetupState, std::uint32_t{0});
  }
};

TEST_F(Setups, AnInductionMotorIsIdentifiedAndTheResultSaved) {
  plc();
  // Drops the requests made so far, so that ids.front() below is the setup's own first write.
  drive().requests.clear();
  auto& setup = add_setup(Action::Start);
  trigger(setup);
  // Waits for the drive's state instead of a number of cycles: once it is not 0, the start has
  // arrived and the list of writes is complete.
  ASSERT_TRUE(run_until([&] { return drive().read<std::uint32_t>(ParId::SetupState) != 0; }));
  const std::vector<ParId> ids = written();
  ASSERT_FALSE(ids.empty());
  // The command has to close the list, since it sets the drive going and the drive would otherwise
  // start before its parameters are there.
  EXPECT_EQ(ids.front(), ParId::SetupMode);
  EXPECT_EQ(ids.back(), ParId::SetupCommand);
  // The motor data name neither a phase nor pole pairs, and such values are left out of the list
  // instead of being sent as 0.
  EXPECT_EQ(std::ranges::count(ids, ParId::SetupMotorPhase), 0);
  EXPECT_EQ(std::ranges::count(ids, ParId::SetupMotorPolePairs), 0);
  EXPECT_EQ(drive().read<std::uint8_t>(ParId::SetupMode), 10);

  auto& status = add(MC_ReadStatus, {.Enable = true});
  // The two blocks get only the addresses of value, entry and descriptor, so these must live until
  // both have ended. The awaits further down keep them in scope that long.
  std::int32_t value = 5;
  auto& write = add(MC_QX_WriteParID, {.ParID = ParId::UserInteger1,
                                       .DataAddress = &value,
                                       .DataType = ParType::I4,
                                       .Execute = true});
  ParListEntry entry{.par_id = ParId::UserInteger2, .value = {9}};
  const ParList descriptor{
      .length = sizeof entry, .entries = &entry, .format = ParListFormat::Plain};
  auto& list = add(MC_QX_InitParList, {.DataAddress = &descriptor, .Execute = true});
  run_for(50ms);
  // The status block shows a running setup as Homing and, once the setup has ended, the axis as
  // Disabled again.
  EXPECT_TRUE(status.Homing);
  EXPECT_TRUE(write.Busy) << "a setup holds the parameter lists off";
  EXPECT_TRUE(list.Busy);
  // The 0 tells that the read got through and also that the 5 of the waiting write has not reached
  // the drive.
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1), 0) << "a read goes on";

  end_setup(87.5F);
  EXPECT_EQ(await(setup), Outcome::done());
  EXPECT_EQ(setup.Quality, 87.5F);
  // The blocks were held, not refused: they end done without a new trigger once the setup is over.
  EXPECT_EQ(await(write), Outcome::done());
  EXPECT_EQ(await(list), Outcome::done());
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger2), 9);
  EXPECT_TRUE(status.Disabled);

  // The saving instance is not the one that ran the setup, which is allowed once the setup has
  // ended.
  auto& save = add_setup(Action::Save);
  EXPECT_EQ(execute(save), Outcome::done());
  EXPECT_NE(save.DataObjectIdent, 0U);
  EXPECT_TRUE(plc().module("im1").has_value());
  EXPECT_FALSE(axis.nc_object->mc_obj->setup_semaphore.is_held());
}

// A controller setup at the full override leaves the drive there; the manager then sends the
// application's overrides again.
TEST_F(Setups, AControllerSetupAtTheFullOverrideIsFollowedByTheApplicationsOverrides) {
  plc();
  axis.basis.override = {5000, 2500};
  // The first override has to be out before the setup starts, because the checks below count on
  // its place: writes[0] is this one, writes[1] the setup's and writes[2] the repeated one.
  ASSERT_TRUE(run_until([&] { return drive().writes_of(ParId::Override).size() == 1; }));
  auto& setup =
      add(MC_QX_SetupController, {.Command = Action::Start, .Parameter = {.Options = {0, 1}}});
  trigger(setup);
  run_for(50ms);
  end_setup(87.5F);
  ASSERT_EQ(await(setup), Outcome::done());
  run_for(50ms);

  const auto writes = drive().writes_of(ParId::Override);
  ASSERT_EQ(writes.size(), 3U);
  EXPECT_EQ(writes[1].value<std::uint16_t>(0), Override::full) << "the setup's";
  EXPECT_EQ(writes[2].value<std::uint16_t>(0), 5000);
  // One write carries both overrides as 16-bit values, the second one at offset 2.
  EXPECT_EQ(writes[2].value<std::uint16_t>(2), 2500);
}

// The state returns to 0 just as after a good setup, so the quality alone makes the difference.
TEST_F(Setups, AQualityOfNoneIsAFailure) {
  auto& setup = add_setup(Action::Start);
  trigger(setup);
  run_for(50ms);
  end_setup(0.0F);
  EXPECT_EQ(await(setup), Outcome::failed(ErrorCode::SetupFailed));
}

TEST_F(Setups, AFailedSetupIsTracedWithItsOwnerBesideTheError) {
  machine.manager.trace_action_calls = true;
  auto& setup = add_setup(Action::Start);
  trigger(setup);
  run_for(50ms);
  end_setup(0.0F);
  ASSERT_EQ(await(setup), Outcome::failed(ErrorCode::SetupFailed));
  const auto id = static_cast<std::uint8_t>(FbId::SetupInductionMotor);
  const auto error = to_underlying(ErrorCode::SetupFailed);
  // The error number is split low byte first, so 0x1234 would give 0x34, 0x12. The block's id
  // stands there twice, as the caller and as the axis's owner, so the record must be written
  // before the axis is given back.
  const std::array<std::uint8_t, 8> event{
      0xBE, 0xFF, id, 0, static_cast<std::uint8_t>(error), static_cast<std::uint8_t>(error >> 8),
      id,   0};
  EXPECT_EQ(std::ranges::count(NetworkTrace::trace_records(), event, &NetTraceRecord::data), 1);
  EXPECT_EQ(axis.nc_object->mc_obj->owner.fb, FbId::None) << "the axis is given back";
}

TEST_F(Setups, ASetupStoppedByItsOwnInstanceGivesTheAxisBack) {
  auto& status = add(MC_ReadStatus, {.Enable = true});
  auto& setup = add_setup(Action::Start);
  trigger(setup);
  run_for(50ms);
  ASSERT_TRUE(status.Homing);
  // The stop comes from the block that started the setup, so no second block is there to be
  // aborted and this one reports the end itself.
  setup.Command = Action::Stop;
  // The NC manager marks a stopped setup failed.
  EXPECT_EQ(execute(setup), Outcome::failed(ErrorCode::SetupFailed));
  // Gives the status block further calls, as its outputs are only as new as its last call.
  run_cycles();
  EXPECT_TRUE(status.Disabled);
  EXPECT_EQ(axis.nc_object->mc_obj->owner.fb, FbId::None);
  EXPECT_FALSE(axis.nc_object->mc_obj->setup_semaphore.is_held());
}

// A block that holds the axis's lock may be amidst a check of the state and its write.
TEST_F(Setups, AStopThatFindsNoSetupWaitsForTheAxisLockBeforeLeavingSetup) {
  plc();
  mc::McObj& object = *axis.nc_object->mc_obj;
  ASSERT_TRUE(mc::lockMcObj(object));
  object.set_state(McAxisState::Setup);  // as a setup that has just ended leaves it
  auto& stop = add(MC_QX_SetupController, {.Command = Action::Stop});
  trigger(stop);
  run_cycles(5);
  // Finding the lock taken is no error: the stop stays busy, leaves the state alone and tries
  // again in later calls, so one trigger is enough.
  EXPECT_TRUE(stop.Busy);
  EXPECT_EQ(object.state, McAxisState::Setup);
  mc::unlockMcObj(object);
  EXPECT_EQ(await(stop), Outcome::done());
  EXPECT_EQ(object.state, McAxisState::Disabled);
}

TEST_F(Setups, AStopFromAnotherInstanceAbortsTheSetup) {
  auto& setup = add_setup(Action::Start);
  trigger(setup);
  run_for(50ms);
  ASSERT_TRUE(setup.Busy);
  // A stopped setup has found nothing; the stop of a block of another kind does not mind that.
  EXPECT_EQ(execute(MC_QX_SetupController, {.Command = Action::Stop}), Outcome::done());
  EXPECT_EQ(await(setup), Outcome::aborted());
  EXPECT_FALSE(axis.nc_object->mc_obj->setup_semaphore.is_held());

  // The aborted instance can start again at once, since the semaphore is free. This time the stop
  // is of the same kind and reports the failure that the controller's stop did not.
  trigger(setup);
  run_for(50ms);
  EXPECT_EQ(execute(add_setup(Action::Stop)), Outcome::failed(ErrorCode::SetupFailed));
  EXPECT_EQ(await(setup), Outcome::aborted());
}

// A stop that overtakes the parameters of a start cuts the list short, and the setup ends at the
// next poll as a stopped one does, whichever its kind; the next start is not refused.
TEST_F(Setups, AStopWhileTheStartIsSentEndsTheSetupOfEveryKind) {
  plc();
  // Late answers stretch the sending of the list, so that after five cycles some parameters are
  // written but the closing command is not.
  drive().faults.cyclic_answer_delay = 3;
  // A failed ASSERT leaves only this lambda, so the second kind of setup is still tried.
  const auto stop_while_starting = [&](auto block, auto inputs) {
    drive().requests.clear();
    drive().set(ParId::SetupQuality, 0.0F);  // It has identified nothing.
    auto& setup = add(block, inputs);
    trigger(setup);
    run_cycles(5);
    ASSERT_FALSE(written().empty());
    ASSERT_EQ(std::ranges::count(written(), ParId::SetupCommand), 0) << "still sending";
    auto stop = inputs;
    stop.Command = Action::Stop;
    EXPECT_EQ(execute(block, stop), Outcome::failed(ErrorCode::SetupFailed));
    EXPECT_EQ(await(setup), Outcome::aborted());
    EXPECT_EQ(drive().writes_of(ParId::SetupCommand).size(), 1U) << "only the stop";
    EXPECT_FALSE(axis.setup.active);
    EXPECT_EQ(axis.setup.mode, SetupMode::None);

    trigger(setup);
    ASSERT_TRUE(run_until([&] { return drive().read<std::uint32_t>(ParId::SetupState) != 0; }));
    end_setup(87.5F);
    EXPECT_EQ(await(setup), Outcome::done());
  };
  stop_while_starting(MC_QX_SetupController,
                      MC_QX_SetupController_typ{.Command = Action::Start, .Parameter = {}});
  stop_while_starting(
      MC_QX_SetupInductionMotor,
      MC_QX_SetupInductionMotor_typ{.Command = Action::Start, .Parameter = induction_motor()});
}

// A save runs in the NC manager's idle task from the setup's record, which the poll of a setup
// would end under it: a stop during a save polls nothing, and the save ends as it would without the
// stop, also when it fails.
TEST_F(Setups, AStopDuringASaveLetsTheSaveEndAsItWouldWithoutIt) {
  plc();
  auto& setup = add_setup(Action::Start);
  trigger(setup);
  ASSERT_TRUE(run_until([&] { return drive().read<std::uint32_t>(ParId::SetupState) != 0; }));
  end_setup(87.5F);
  ASSERT_EQ(await(setup), Outcome::done());

  drive().faults.acyclic_answer_delay = 100;  // The save reads the table's values one by one.
  // The refused round comes first to show that a failed save keeps the setup's result: the second
  // round saves it without a new start.
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "a value refused" : "saved");
    if (refused) drive().refuse(ParId::SetupMotorTrippingTime, ErrorCode{1008});
    // Without this, the refusal of the first round would still be in force and the second save
    // would fail too.
    if (!refused) drive().faults.answers.clear();
    auto& save = add_setup(Action::Save);
    trigger(save);
    ASSERT_TRUE(run_until([&] { return axis.setup.mode == SetupMode::Saving; }));
    // Cleared only when the save is under way, so that the check for reads of SetupState covers
    // the save and the stop but not the polls of the setup before.
    drive().requests.clear();
    auto& stop = add_setup(Action::Stop);
    trigger(stop);
    run_for(200ms);
    EXPECT_TRUE(save.Busy) << "the save takes longer than a poll's period";
    // The stop has only marked the record so far; both blocks stay busy until the save is through.
    EXPECT_EQ(axis.setup.mode, SetupMode::Stopping);
    EXPECT_TRUE(stop.Busy);

    if (refused) {
      EXPECT_EQ(await(save, 20s), Outcome::failed(ErrorCode::SetupFailed));
    } else {
      EXPECT_EQ(await(save, 20s), Outcome::done());
      EXPECT_NE(save.DataObjectIdent, 0U);
      EXPECT_TRUE(plc().module("im1").has_value());
    }
    // The stop ends done in both rounds, whatever became of the save, unlike a stop that cuts off
    // a running setup of its kind.
    EXPECT_EQ(await(stop), Outcome::done());
    EXPECT_TRUE(drive().reads_of(ParId::SetupState).empty());
    EXPECT_FALSE(axis.setup.active);
    EXPECT_EQ(axis.setup.mode, SetupMode::None);
  }
}

TEST_F(Setups, AStopWithoutASetupIsDoneAndLeavesThePoweredAxisAlone) {
  make_ready();
  auto& status = add(MC_ReadStatus, {.Enable = true});
  EXPECT_EQ(execute(add_setup(Action::Stop)), Outcome::done());
  run_cycles();
  EXPECT_TRUE(status.StandStill);
  // The powered axis is in standstill, from which a setup may not start.
  EXPECT_EQ(execute(add_setup(Action::Start)), Outcome::failed(ErrorCode::NotInThisState));
}

TEST_F(Setups, WhatIsRefusedBeforeAnythingIsSent) {
  plc();
  drive().requests.clear();
  EXPECT_EQ(execute(add_setup(Action{0})), Outcome::failed(ErrorCode::InvalidInput));
  // The override test starts with the options 0 and 1; here the 2 is what gets the start refused.
  SetupControllerParameter controller{.Options = {2, 0}};
  EXPECT_EQ(execute(MC_QX_SetupController, {.Command = Action::Start, .Parameter = controller}),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(std::ranges::count(written(), ParId::SetupCommand), 0);
}

TEST_F(Setups, AVirtualAxisHasNoSetups) {
  use_virtual_axis();
  for (const Action command : {Action::Start, Action::Save}) {
    EXPECT_EQ(execute(MC_QX_SetupFromParTabObj,
                      {.Axis = &virtual_axis, .Command = command, .DataObjectName = "t"}),
              Outcome::failed(ErrorCode::NotForThisAxisType));
  }
  // A refused block must not leave the semaphore taken, or later setups would find it held.
  EXPECT_FALSE(virtual_axis.nc_object->mc_obj->setup_semaphore.is_held());
}

TEST_F(Setups, ANameOfTwelveCharactersLeavesTheInductionSetupAlone) {
  auto parameters = induction_motor();
  set_text(parameters.Header.DataObjectName, "twelve_chars");
  auto& setup = add(MC_QX_SetupInductionMotor, {.Command = Action::Start, .Parameter = parameters});
  trigger(setup);
  run_for(50ms);
  // The name is cut, not refused: twelve characters go in, eleven are kept and the setup goes on.
  // The sub-mode below must still be 0, as a long name may not change the motor's part of the
  // record.
  EXPECT_EQ(std::string_view{axis.setup.data_object}, "twelve_char");
  EXPECT_EQ(axis.setup.induction_motor.status.mode, SetupMode{0}) << "the sub-mode shown";
  EXPECT_TRUE(setup.Busy);
}

}  // namespace
}  // namespace kvx10::test
