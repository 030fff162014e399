/*
 * Runs MC_CamIn blocks cycle by cycle on a slave that follows a turning master, and judges them by
 * the block's outputs, the slave's motion, its state and owner, and the writes sent to the drive.
 * A typical test starts the master, adds a block, waits for sync, disturbs something and then
 * measures from the start of a cam period. The disturbances are new edges on Execute, changed
 * inputs, held locks, competing commands and drive faults. Two locks are used to hold a block at a
 * chosen point: the slave object's own lock delays the claim, and its parameter list delays a
 * change.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gmock/gmock.h>

#include <kvx10/host/plants.hpp>
#include <kvx10/mc/cam.hpp>
#include <kvx10/mc/gear.hpp>

#include "coupling_rig.hpp"
#include "motion_library/frame/automat/taken_slave.hpp"

namespace kvx10::test {
namespace {

// Gives the unparameterised tests their own suite name. The parameterised suites below derive from
// CamCoupling themselves, because GoogleTest does not let TEST_F and TEST_P share one fixture
// suite.
struct CamIn : CamCoupling {};

TEST_F(CamIn, AnAbsoluteStartMovesTheSlaveToItsOffsetThenFollowsTheCamEveryPeriod) {
  start_master();
  MC_CamIn_typ inputs = scaled(10, 10);
  inputs.SlaveOffset = 500;
  auto& block = cam_in(inputs);
  await_sync(block);
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled);
  EXPECT_TRUE(block.Busy);

  // The expected position on the cam is asked from another block instead of being worked out here,
  // so its factors must match the 10 and 10 given to the coupling.
  auto& on_cam =
      add(MC_QX_GetCamSlavePosition,
          {.Slave = &axis, .MasterPosition = 900, .MasterFactor = 10, .SlaveFactor = 10});
  // string_view::copy writes no terminator, and the bound leaves the last byte of the array
  // untouched even for a longer name.
  std::string_view{"line"}.copy(on_cam.DataObjectName, sizeof on_cam.DataObjectName - 1);
  ASSERT_EQ(execute(on_cam), Outcome::done());
  run_master_into_period(0);
  // The slave gains 1000 a period and may already have run through several, so the position is
  // reduced modulo 1000 before it is compared with the offset.
  EXPECT_NEAR(axis.monitor.position % 1000, 500, 2) << "the cam starts at the slave offset";
  // SlavePosition counts from the start of the cam, so the slave's position at that start has to
  // be subtracted before the two can be compared.
  const std::int32_t period_start = axis.monitor.position;
  run_master_into_period(900);
  EXPECT_NEAR(axis.monitor.position - period_start, on_cam.SlavePosition, 1) << "on the cam";
  const auto [gained, ends] = follow(block, 2 * period);
  EXPECT_NEAR(gained, 2000, 2) << "1000 a master period";
  EXPECT_EQ(ends, 2);
}

TEST_F(CamIn, TriggeredAgainItChangesTheFactorFromTheNextPeriodWithoutACommand) {
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  run_master_into_period(period / 4);
  // Drops the writes of the first start, so that the checks below see just what the new edge
  // causes.
  writes.clear();
  // The block has to run once with Execute false, or setting it again would be no rising edge.
  block.Execute = false;
  run_cycles();
  EXPECT_FALSE(block.InSync);
  EXPECT_TRUE(block.Busy) << "the coupling stays";
  block.SlaveScaling = 20;
  block.Execute = true;
  watch_steps();
  run_cycles(3);
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  // A new automat command would mean that the coupling had been started over. The change is
  // expected to go out as a parameter write alone.
  EXPECT_THAT(
      writes,
      testing::Not(testing::Contains(testing::Field(&DriveWrite::par_id, ParId::AutomatCommand))));
  EXPECT_THAT(writes, testing::Contains(DriveWrite{ParId::AutomatSlaveFactor, 20}));

  // The old factor holds until the running period ends, so measuring from here on sees the new one
  // alone: 1000 * 20 / 10 = 2000 in one period.
  run_master_into_period(0);
  const auto [gained, ends] = follow(block, period);
  EXPECT_NEAR(gained, 2000, 2);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(block.InSync);
  // At factor 20 the slave covers 2000 a period, twice the 278 units/s of factor 10, which is
  // about 0.56 units in a 1 ms cycle. A whole unit is therefore the largest step that rounding
  // explains.
  EXPECT_LE(largest_step, 1) << "no jump at the change";
}

TEST_F(CamIn, AChangeOfTheRunningCamLeavesAnOffsetShiftInPlace) {
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  // Both positions are taken in sync and before the shift, so that whatever the slave travels
  // beyond the cam's share can be put down to the shift.
  const std::int32_t slave_from = axis.monitor.position;
  const std::int32_t master_from = master.monitor.position;
  auto& offset = add(MC_QX_Offset, {.Slave = &axis,
                                    .Shift = 100,
                                    .Velocity = 500,
                                    .Acceleration = 5000,
                                    .Mode = shift_mode::position,
                                    .Enable = true});
  // The shift is requested after the offset block has reported Valid, and the edge on Execute
  // comes after the shift has been attained, so the change meets a finished shift and not one
  // under way.
  ASSERT_TRUE(run_until([&] { return offset.Valid || offset.Error; }));
  offset.StartShift = true;
  ASSERT_TRUE(run_until([&] { return offset.ShiftAttained || offset.Error; }));
  block.Execute = false;
  run_cycles();
  block.Execute = true;
  run_for(500ms);
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_TRUE(block.Busy);
  // The cam's share is proportional to the master's travel: half a period gives 500. The product
  // is formed in 32 bits, which holds for a travel of up to about 2.1 million units, and the
  // division drops the fraction, hence the tolerance of 2 below.
  const std::int32_t cam = (master.monitor.position - master_from) * 1000 / period;
  EXPECT_NEAR(axis.monitor.position - slave_from - cam, 100, 2) << "the offset stays";
}

TEST_F(CamIn, AStartThatTheCoupledSlaveRefusesLeavesTheRunningCouplingAsItIs) {
  start_master();
  auto& running = cam_in(scaled(10, 10));
  await_sync(running);
  // Factor, table and master all differ from the running coupling, so anything the refused start
  // had left behind would show in the record or in the slave's gain.
  MC_CamIn_typ inputs = scaled(10, 20, cam_table_id::linear_periodic);
  inputs.MasterParID = ParId::UserInteger1;
  auto& refused = cam_in(inputs);
  EXPECT_EQ(execute(refused), Outcome::failed(ErrorCode::MovementNotAllowed));
  // The record of the master still describes the first coupling: an axis, no ParID and no speed
  // limit. A refused start must not have written its own UserInteger1 there.
  EXPECT_EQ(slave_object().coupling_master.axis, master.nc_object->mc_obj);
  EXPECT_EQ(slave_object().coupling_master.given, ParId::None);
  EXPECT_EQ(slave_object().coupling_master.max_master_speed, 0.0f);
  run_master_into_period(0);
  EXPECT_NEAR(follow(running, period).first, 1000, 2) << "the cam runs on";
  EXPECT_TRUE(running.InSync);
}

// A change that fails leaves the running coupling to the drive. Once its profile has ended the
// slave stands in StandStill, not cam-coupled to a block that no longer watches it.
TEST_F(CamIn, AChangeThatFailsItsChecksLeavesTheSlaveInStandstillOnceTheProfileHasEnded) {
  start_master();
  // This table ends by itself after one pass, which lets the test see both the running profile and
  // the standstill that follows it.
  MC_CamIn_typ inputs = scaled(3000, 500, cam_table_id::linear_once);
  inputs.StartMode = CamStartMode::Direct;
  auto& block = cam_in(inputs);
  await_sync(block);
  std::uint8_t key = 0;
  ASSERT_TRUE(mc::lockMcObjParArray(slave_object(), key));  // The change waits for the list.
  trigger(block);
  ASSERT_TRUE(block.Busy);
  // The input changes between the edge and the moment the change can go out, and one cycle runs
  // before the list is freed, so the block meets the other axis while it still waits.
  block.Slave = &master;
  run_cycles();
  mc::unlockMcObjParArray(slave_object(), key);
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::AxisChanged));
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled) << "the profile runs on";
  ASSERT_TRUE(run_until([&] { return !slave_object().is_moving(); }, 10s));
  // The state is corrected after the motion has ended, not in the same instant, so the test grants
  // two more cycles before it looks.
  run_cycles(2);
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
}

// A new edge while the claim waits for the slave's lock starts anew before the claim: a start
// that its new inputs refuse leaves the slave to the movement that runs.
TEST_F(CamIn, ANewEdgeWhileTheClaimWaitsIsCheckedBeforeTheSlaveIsClaimed) {
  start_master();
  // The velocity move is the movement at stake: it owns the slave, and it must still own it after
  // the cam start has been refused.
  auto& move = add(MC_MoveVelocity,
                   {.Axis = &axis, .Velocity = 100, .Acceleration = 1e4f, .Deceleration = 1e4f});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  auto& block = cam_in(scaled(10, 10));
  ASSERT_TRUE(mc::lockMcObj(slave_object()));  // The claim waits.
  trigger(block);
  // The first edge had valid inputs and got as far as the lock. The falling edge must be seen
  // while the lock is still held, otherwise the claim could go through before the second edge.
  block.Execute = false;
  run_cycles();
  mc::unlockMcObj(slave_object());
  // The same ID is refused in the test of wrong inputs below, so the second start has to fail at
  // its input check.
  block.CamTableID = 15;
  block.Execute = true;
  run_cycles();
  EXPECT_EQ(Outcome::of(block), Outcome::failed(ErrorCode::CamTableIdInvalid));
  run_cycles(2);
  // Had the old claim gone through, the last command would be CamIn's and the move would report
  // CommandAborted.
  EXPECT_EQ(slave_object().last.fb, FbId::MoveVelocity) << "nothing was claimed";
  EXPECT_FALSE(move.CommandAborted);
  EXPECT_TRUE(move.InVelocity);
}

TEST_F(CamIn, CamOutLetsTheSlaveGoOnAtItsSpeedAndAbortsTheCoupling) {
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  auto& out = add(MC_CamOut, {.Slave = &axis});
  EXPECT_EQ(execute(out), Outcome::done());
  EXPECT_EQ(await(block), Outcome::aborted());
  EXPECT_EQ(slave_object().state, McAxisState::ContinuousMotion);
  // Measured after the coupling has ended: the cam gave 1000 units in 3.6 s, so the slave should
  // go on at about 277.8 units/s.
  const std::int32_t from = axis.monitor.position;
  run_for(1s);
  EXPECT_NEAR(axis.monitor.position - from, 1000.0 / 3.6, 3) << "at the cam's speed";

  // The slave is now in ContinuousMotion and no longer coupled, so a second block finds nothing to
  // release and is refused.
  auto& again = add(MC_CamOut, {.Slave = &axis});
  EXPECT_EQ(execute(again), Outcome::failed(ErrorCode::MovementNotAllowed));
}

TEST_F(CamIn, AnotherCommandThatTookTheSlaveBeforeItsErrorStopAbortsTheCoupling) {
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  // The slave gets a new owner and then falls into ErrorStop. The block must look at the owner
  // first: judged by the state alone, it would report an error instead of an abort.
  const mc::Command stop = stop_into_error_stop(slave_object());
  EXPECT_EQ(await(block), Outcome::aborted());
  // The aborted block must leave the ownership alone, since it belongs to the other command by
  // then.
  EXPECT_EQ(slave_object().owner, stop);
}

// A new edge on a periodic coupling in sync restarts the block before it looks at the slave's
// owner.
struct CamInNewEdge : CamCoupling, testing::WithParamInterface<NewEdgeCase> {};

TEST_P(CamInNewEdge, ComesBeforeTheOwnerOfTheSlave) {
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  const NewEdgeCase& row = GetParam();
  new_edge_after(block, slave_object(), row, [&] { run_cycles(); });
  // Checked before running on: although the slave may have another owner, the restart must not be
  // reported as an abort. The outcome then comes from the row, as does the owner that remains.
  EXPECT_FALSE(block.CommandAborted);
  ASSERT_TRUE(run_until([&] { return block.InSync || block.Error || block.CommandAborted; }, 20s));
  EXPECT_EQ(Outcome::of(block), Outcome::failed(row.error));
  EXPECT_EQ(slave_object().owner.fb, row.owner);
}

// The prefix is left empty, and the row's name becomes the test name, so row names must be unique
// and consist of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(, CamInNewEdge, testing::ValuesIn(recoupling_cases(FbId::CamIn)),
                         [](const auto& info) { return std::string{info.param.name}; });

// The states that set a coupling up check the inputs first: a changed `Slave` is reported, and
// neither a new edge nor an ErrorStop in the same call comes before it.
struct CamInProgramState : CamCoupling, testing::WithParamInterface<ProgramStateCase> {};

TEST_P(CamInProgramState, ReportsAChangedSlave) {
  start_master();
  MC_CamIn_typ inputs = scaled(10, 10);
  inputs.StartMode = CamStartMode::Direct;
  auto& block = cam_in(inputs);
  constexpr std::uint8_t read = 6, program = 70;
  // The helper stands outside the fixture, so running the machine is handed to it as two lambdas:
  // one runs until a condition holds, the other runs cycles without one.
  change_slave_in_program_state(
      block, slave_object(), master, GetParam(), read, program,
      [&](const std::function<bool()>& until) { return run_until(until); }, [&] { run_cycles(); });
  EXPECT_EQ(Outcome::of(block), Outcome::failed(ErrorCode::AxisChanged));
  // The failure has to come before the coupling is set up, so the slave must not have reached the
  // coupled state.
  EXPECT_NE(slave_object().state, McAxisState::CamCoupled);
}

INSTANTIATE_TEST_SUITE_P(, CamInProgramState, testing::ValuesIn(program_state_cases),
                         [](const auto& info) { return std::string{info.param.name}; });

// A change that waits for the slave's list, also one started again meanwhile, goes out once the
// list is free, and the coupling goes on as the block's under the change's command.
struct CamInWaitingChange : CamCoupling, testing::WithParamInterface<bool> {};

TEST_P(CamInWaitingChange, GoesOutWhenTheListIsFree) {
  const bool started_again = GetParam();
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  std::uint8_t key = 0;
  ASSERT_TRUE(mc::lockMcObjParArray(slave_object(), key));
  block.SlaveScaling = 20;
  trigger(block);
  run_cycles(3);
  // The second edge replaces a change that has not gone out. Factor 20 is then superseded by 30,
  // and the gain tells which of the two was sent.
  if (started_again) {
    block.SlaveScaling = 30;
    trigger(block);
    run_cycles(3);
  }
  EXPECT_EQ(Outcome::of(block), Outcome::none()) << "the change waits";
  mc::unlockMcObjParArray(slave_object(), key);
  ASSERT_TRUE(run_until([&] { return block.InSync || block.Error || block.CommandAborted; }));
  EXPECT_EQ(Outcome::of(block), Outcome::none());
  // The change has its own command, which must also have become the owner. If the two differed,
  // the block could take its own change for another block's command.
  EXPECT_EQ(slave_object().owner, slave_object().last);
  run_master_into_period(0);
  // The cam gains 1000 at factor 10, so 20 gives 2000 and 30 gives 3000 a period.
  EXPECT_NEAR(follow(block, period).first, started_again ? 3000 : 2000, 2) << "the new factor";
}

INSTANTIATE_TEST_SUITE_P(, CamInWaitingChange, testing::Bool(),
                         [](const auto& info) { return info.param ? "StartedAgain" : "Once"; });

// A change that fails after one that the slave has taken, or after a start of a change that had
// not gone out, leaves the coupling to the drive as well, and marks the slave's state for the frame
// to correct once the slave stands. A periodic cam runs until another block takes the slave, so
// the mark is what shows it here.
struct CamInFailedChange : CamCoupling, testing::WithParamInterface<bool> {};

TEST_P(CamInFailedChange, MarksTheSlavesStateForCorrection) {
  const bool after_a_taken_one = GetParam();
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  block.SlaveScaling = 20;
  std::uint8_t key = 0;
  // The two branches differ in when the list is locked. Locked after the first change is in sync,
  // the failing one follows a change that the slave has taken; locked before, the first change is
  // still waiting when the next edge comes.
  if (after_a_taken_one) {
    trigger(block);
    ASSERT_TRUE(run_until([&] { return block.InSync || block.Error || block.CommandAborted; }));
    ASSERT_TRUE(block.InSync) << "the first change is taken";
    ASSERT_TRUE(mc::lockMcObjParArray(slave_object(), key));  // The change waits for the list.
  } else {
    ASSERT_TRUE(mc::lockMcObjParArray(slave_object(), key));
    trigger(block);
    run_cycles(3);
  }
  trigger(block);
  // Set after the edge and before the list is freed, so the change fails its check while the cam
  // is still running.
  block.Slave = &master;
  run_cycles();
  mc::unlockMcObjParArray(slave_object(), key);
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::AxisChanged));
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled) << "the cam runs on";
  // A periodic profile brings no standstill in which the corrected state could be observed, so the
  // test checks the mark itself.
  EXPECT_TRUE(slave_object().update_error);
}

INSTANTIATE_TEST_SUITE_P(, CamInFailedChange, testing::Bool(), [](const auto& info) {
  return info.param ? "AfterATakenOne" : "StartedAgainBeforeItWentOut";
});

TEST_F(CamIn, AProfileThatIsNotPeriodicEndsByItselfInStandstill) {
  start_master();
  auto& block = cam_in(scaled(1000, 500, cam_table_id::linear_once));
  block.StartMode = CamStartMode::Direct;
  trigger(block);
  int ends = 0;
  // EndOfProfile is sampled inside the condition because it need not still be set when Busy falls.
  // It may show for more than one cycle, so the count is checked for at least one.
  ASSERT_TRUE(run_until(
      [&] {
        ends += block.EndOfProfile ? 1 : 0;
        return !block.Busy;
      },
      10s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_FALSE(block.InSync);
  EXPECT_GE(ends, 1);
  auto& status = add(MC_ReadStatus, {.Axis = &axis, .Enable = true});
  run_cycles(2);
  EXPECT_TRUE(status.StandStill);
}

TEST_F(CamIn, AMasterParIdOnTheSlavesDriveCouplesWithoutATransferAndFreesTheList) {
  start_master();
  (void)ramp_user_integer(20'000, 3);
  MC_CamIn_typ inputs = scaled(1000, 1000, cam_table_id::linear_periodic);
  inputs.MasterParID = ParId::UserInteger1;
  inputs.StartMode = CamStartMode::Relative;
  auto& block = cam_in(inputs);
  await_sync(block);
  EXPECT_EQ(slave_object().coupling_master.given, ParId::UserInteger1);
  EXPECT_EQ(slave_object().coupling_master.max_master_speed, 0.5f);
  const std::int32_t from = axis.monitor.position;
  // The ParID grows by 3 a cycle and the factors are equal, so 500 cycles move the slave by 1500.
  run_cycles(500);
  EXPECT_NEAR(axis.monitor.position - from, 1500, 3) << "the slave follows the ParID";

  // The write needs the slave's parameter list. It could not finish if the coupling still held the
  // list after reading the master's value.
  EXPECT_EQ(write_to_slave(), Outcome::done()) << "the reads of the master's value gave it back";
  EXPECT_TRUE(block.InSync);
}

TEST_F(CamIn, AMasterParIdChangedWhileCoupledHaltsTheSlaveBeforeTheErrorShows) {
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  block.MasterParID = ParId{584};
  // Stops in the first cycle without Busy, so the checks below show that the error, the ended
  // movement and StandStill are there together and that the error did not come ahead of the halt.
  ASSERT_TRUE(run_until([&] { return !block.Busy; }));
  EXPECT_EQ(Outcome::of(block), Outcome::failed(ErrorCode::MasterParIdChanged));
  EXPECT_FALSE(axis.movement.state != MovementState::None) << "it stands";
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
}

// One start that must fail. The text appears in the failure messages, since the cases run in one
// loop and would otherwise be hard to tell apart.
struct RefusedStart {
  const char* what;
  MC_CamIn_typ inputs;
  ErrorCode error;
};

TEST_F(CamIn, WrongInputsAreRefusedBeforeAnythingIsSent) {
  start_master();
  // A comparison with NaN is false, so a check that just asks whether a value is too small or too
  // large would let it through. Scaling and offset are both tried.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  KVX10AXIS_typ not_an_axis{};
  // Each row has one fault beside otherwise usable inputs. The limits show in the values: 0.5 lies
  // below one unit, and 1e10 is beyond the 2147483647 of a signed 32-bit factor.
  const RefusedStart cases[] = {
      {"a master that is no axis, beside a master ParID",
       {.Master = &not_an_axis,
        .MasterScaling = 10,
        .SlaveScaling = 10,
        .CamTableID = 1,
        .MasterParID = ParId::UserInteger1},
       ErrorCode::AxisInvalid},
      {"cam table ID 15", scaled(10, 10, 15), ErrorCode::CamTableIdInvalid},
      {"cam table ID 253", scaled(10, 10, 253), ErrorCode::CamTableIdInvalid},
      {"start mode 3",
       {.MasterScaling = 10, .SlaveScaling = 10, .StartMode = CamStartMode{3}, .CamTableID = 1},
       ErrorCode::InvalidInput},
      {"master scaling below a unit", scaled(0.5f, 10), ErrorCode::InvalidInput},
      {"master scaling NaN", scaled(nan, 10), ErrorCode::InvalidInput},
      {"slave scaling beyond 32 bits", scaled(10, 1e10f), ErrorCode::InvalidInput},
      {"master offset NaN",
       {.MasterOffset = nan, .MasterScaling = 10, .SlaveScaling = 10, .CamTableID = 1},
       ErrorCode::InvalidInput},
  };
  for (const RefusedStart& refused : cases) {
    // Clears the writes of the master's start and of earlier cases, so that an empty list proves
    // that this start sent nothing.
    writes.clear();
    auto& block = cam_in(refused.inputs);
    EXPECT_EQ(execute(block), Outcome::failed(refused.error)) << refused.what;
    EXPECT_TRUE(writes.empty()) << refused.what;
    EXPECT_EQ(slave_object().state, McAxisState::StandStill) << refused.what;
  }
}

/// Where the slave stops in error: in its move to the offset, or coupled to a cam that is or is
/// not periodic.
struct ErrorStopCase {
  // Also the source of the test name, once its spaces have been removed.
  const char* where;
  std::uint8_t cam;
  CamStartMode mode;
  float slave_offset;
  bool in_sync;  ///< The fault comes once `InSync` shows, else during the move.
};

// The test blocks the motor through the faults of a ServoPlant, so the axis has to be described
// with that plant.
struct CamInOnAServo : CamCoupling, testing::WithParamInterface<ErrorStopCase> {
  CamInOnAServo() { described.with_servo_plant(); }
};

TEST_P(CamInOnAServo, ASlaveThatStopsInErrorEndsTheCouplingWithAnError) {
  const ErrorStopCase& c = GetParam();
  start_master();
  MC_CamIn_typ inputs = scaled(10000, 10000, c.cam);
  inputs.StartMode = c.mode;
  inputs.SlaveOffset = c.slave_offset;
  auto& block = cam_in(inputs);
  trigger(block);
  // Without sync, a speed above 10 shows that the move to the offset has begun. The fault has to
  // hit a moving slave, not one that is still waiting for its start.
  if (c.in_sync) {
    ASSERT_TRUE(run_until([&] { return block.InSync || block.Error; }, 10s));
  } else {
    ASSERT_TRUE(run_until([&] { return axis.monitor.speed > 10; }, 10s));
  }
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  machine.axis("Axis").plant_as<host::ServoPlant>().faults.blocked = true;
  EXPECT_EQ(await(block, 5s), Outcome::failed(ErrorCode::SynchronizedMovementNotPossible));
  EXPECT_FALSE(block.Busy);
  EXPECT_FALSE(block.InSync);
  EXPECT_EQ(slave_object().state, McAxisState::ErrorStop);
  // Nobody else took the slave, so the block gives up its ownership. This is the opposite of an
  // abort, where the new owner stays.
  EXPECT_EQ(slave_object().owner.fb, FbId::None) << "the coupling has ended";
}

// The offset of 3000 in the relative mode gives a move long enough to be interrupted. The other
// two start directly at offset 0 and differ in whether their table repeats.
INSTANTIATE_TEST_SUITE_P(
    MoveAndCams, CamInOnAServo,
    testing::Values(ErrorStopCase{"in the move", 1, CamStartMode::Relative, 3000, false},
                    ErrorStopCase{"periodic", 1, CamStartMode::Direct, 0, true},
                    ErrorStopCase{"not periodic", cam_table_id::linear_once, CamStartMode::Direct,
                                  0, true}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in a test name: "in the move" becomes "inthemove".
      std::string name = info.param.where;
      std::erase(name, ' ');
      return name;
    });

struct CamInOnPowerlink : AxisRig {
  CamInOnPowerlink() {
    use_emulated_drive();
    use_virtual_axis();
  }

  // Gives the place of the first write of a ParID among those sent, or -1 if there was none. As -1
  // is less than a real index, a comparison of order means something only after a check for >= 0.
  std::ptrdiff_t first_write(ParId par_id) {
    const auto ids = drive().written_par_ids();
    const auto found = std::ranges::find(ids, par_id);
    return found == ids.end() ? -1 : found - ids.begin();
  }
};

TEST_F(CamInOnPowerlink, ASlaveInTorqueModeIsHandedBackToThePositionControllerBeforeItMoves) {
  make_ready();
  auto& torque = add(MC_TorqueControl, {.Axis = &axis, .Torque = 2, .Velocity = 50});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  ASSERT_EQ(axis.nc_object->mc_obj->state, McAxisState::TorqueControl);
  // Forgets the writes that set up torque mode, so that the indices below count from the start of
  // the cam block.
  drive().requests.clear();
  auto& block = add(MC_CamIn, {.Master = &virtual_axis,
                               .Slave = &axis,
                               .MasterScaling = 100,
                               .SlaveScaling = 100,
                               .CamTableID = cam_table_id::linear_periodic});
  trigger(block);
  ASSERT_TRUE(run_until([&] { return first_write(ParId::StartAbsoluteMove) >= 0 || block.Error; }));
  const auto torque_off = drive().writes_of(ParId::TorqueCommand);
  ASSERT_FALSE(torque_off.empty());
  EXPECT_EQ(torque_off.front().value<std::uint16_t>(), 259);
  // Order among the three does not matter, but each has to be sent, and before the move starts.
  // Without the first check, a missing write with index -1 would pass the second.
  for (const ParId written : {ParId::EnableInputPositiveDeceleration,
                              ParId::EnableInputNegativeDeceleration, ParId::TorqueCommand}) {
    EXPECT_GE(first_write(written), 0) << to_underlying(written);
    EXPECT_LT(first_write(written), first_write(ParId::StartAbsoluteMove))
        << to_underlying(written);
  }
}

}  // namespace
}  // namespace kvx10::test
