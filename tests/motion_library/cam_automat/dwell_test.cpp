/*
 * Runs MC_QX_CamDwell and MC_QX_AutoCamDwell against a turning master and compares the slave's
 * position with the value that the distances give at chosen master positions. The tests share one
 * path: start the master, add a block, enable it until it is active, pulse its start or stop
 * signal, then advance the master and look. Further tests take the slave's lock or force an
 * ErrorStop between calls, to pin down when a block gives the slave up and which outcome it
 * reports. The log of drive writes shows what was sent and in which order.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <kvx10/dfb.hpp>

#include "frame/automat/writer.hpp"
#include "frame/locks.hpp"
#include "motion_library/cam_automat/cam_automat_rig.hpp"
#include "motion_library/frame/automat/taken_slave.hpp"

namespace kvx10::mc {
namespace {

using namespace std::chrono_literals;
using test::Outcome;

/// The master turns with a period of 3600.
struct DwellRig : CamAutomatRig {
  // The start position comes round once per period: a start missed at master 1000 is next possible
  // at 1000 + 3600 = 4600.
  DwellRig() { master_described.with_period(3600, 1); }

  /// The linear profile 400:800 between compensations of 200:200, from master 1000 with a dwell
  /// of 300.
  MC_QX_CamDwell_typ& cam_dwell() {
    // Expected course from slave 0: the compensation covers master 800 to 1000 and leads the slave
    // to 200, the cam covers 1000 to 1400 and leads it to 1000, and the dwell holds it there until
    // 1700. After that a cam of 400 and a dwell of 300 alternate, so one round takes 700 master
    // units and adds 800 to the slave.
    return add(MC_QX_CamDwell, {.Master = &virtual_axis,
                                .Slave = &axis,
                                .MasterCompDistance = 200,
                                .SlaveCompDistance = 200,
                                .StopMasterCompDistance = 200,
                                .StopSlaveCompDistance = 200,
                                .MasterStartPosition = 1000,
                                .DwellDistance = 300,
                                .MasterFactor = 400,
                                .SlaveFactor = 800,
                                .CamTableID = 253,
                                .MaxMasterVelocity = 1000});
  }

  // Waits for Active or Error, so that a refusal ends the wait at once and shows its ErrorID. The
  // fatal assertions need a void function and leave only this helper, not the test that called it.
  template <class Fb>
  void enable(Fb& block) {
    trigger(block);
    ASSERT_TRUE(run_until([&] { return block.Active || block.Error; }));
    ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  }

  // Holds the signal for three cycles so that the running block sees it set, then takes it back,
  // which lets a later pulse give a new edge. The member pointer lets one helper serve both block
  // types.
  template <class Fb>
  void pulse(Fb& block, bool Fb::*signal) {
    block.*signal = true;
    run_cycles(3);
    block.*signal = false;
  }

  /// Between two calls of the running block another command takes the slave, which then falls
  /// into ErrorStop: the block reports the abort and leaves the slave to that command.
  template <class Fb>
  void expect_aborted_by_a_command_before_an_error_stop(Fb& block) {
    McObj& object = *axis.nc_object->mc_obj;
    // The block must own the slave at first, otherwise the abort below would prove nothing about
    // losing it.
    ASSERT_EQ(object.owner.fb, block_fb(block));
    // The returned command is the one that took the slave. Finding it as owner at the end shows
    // that the block did not clear an ownership that was no longer its own.
    const Command stop = test::stop_into_error_stop(object);
    EXPECT_EQ(await(block), Outcome::aborted());
    EXPECT_EQ(object.owner, stop);
  }

  // The overloads map a block's type to the id under which it owns the slave, so that the shared
  // helper above can check either one.
  static FbId block_fb(const MC_QX_CamDwell_typ&) { return FbId::CamDwell; }
  static FbId block_fb(const MC_QX_AutoCamDwell_typ&) { return FbId::AutoCamDwell; }

  // Searches the log since it was last cleared. A test that asks about one phase only has to clear
  // the log before that phase.
  [[nodiscard]] bool wrote(ParId par_id) const {
    return std::ranges::any_of(
        writes, [&](const test::DriveWrite& write) { return write.par_id == par_id; });
  }
};

TEST_F(DwellRig, TheSlaveEntersTheCamAtTheStartAndRestsOverTheDwellBetweenCams) {
  start_master();
  auto& block = cam_dwell();
  enable(block);
  pulse(block, &MC_QX_CamDwell_typ::StartSignal);
  // The compensation starts at 1000 - 200 = 800. Had the master passed that point before the
  // pulse, the slave could not enter at this start position.
  ASSERT_LT(master_position(), 800);

  run_master_to(1000);
  EXPECT_NEAR(slave_position(), 200, 3);
  run_master_to(1300);
  EXPECT_TRUE(block.InCam);
  EXPECT_TRUE(block.InSync);
  // Twenty units into the dwell, which lasts from 1400 to 1700. The slave rests at exactly 200 +
  // 800 = 1000, hence the comparison without a tolerance here and at 1690.
  run_master_to(1420);
  EXPECT_EQ(slave_position(), 1000);
  EXPECT_TRUE(block.InDwell);
  EXPECT_FALSE(block.InCam);
  run_master_to(1690);
  EXPECT_EQ(slave_position(), 1000);
  run_master_to(2100);
  EXPECT_NEAR(slave_position(), 1800, 3);
  // Two more rounds: cam 2400 to 2800 leads to 2600, cam 3100 to 3500 leads to 3400.
  run_master_to(3500);  // Dwell and cam take turns.
  EXPECT_NEAR(slave_position(), 3400, 3);
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
}

TEST_F(DwellRig, AStopLeadsTheSlaveToRestAndALaterStartBeginsAtTheNextStartPosition) {
  start_master();
  auto& block = cam_dwell();
  enable(block);
  pulse(block, &MC_QX_CamDwell_typ::StartSignal);
  // The stop falls into the second cam, 1700 to 2100. That cam still runs to its end at slave
  // 1800, and the stop compensation of 200:200 then leads to 2000 at master 2300.
  run_master_to(1800);
  pulse(block, &MC_QX_CamDwell_typ::StopSignal);
  run_master_to(2300);
  EXPECT_NEAR(slave_position(), 2000, 3);
  run_master_to(3000);
  const std::int32_t rest = slave_position();
  EXPECT_NEAR(rest, 2000, 3);
  EXPECT_TRUE(block.Active);
  EXPECT_FALSE(block.InSync);

  // The block stayed active at rest, so a new start needs no new enable. The next start position
  // is 1000 + 3600 = 4600, and its compensation begins at 4400: at 4390 the slave must still rest,
  // at 4600 it is 200 further.
  pulse(block, &MC_QX_CamDwell_typ::StartSignal);
  run_master_to(4390);
  EXPECT_EQ(slave_position(), rest);
  run_master_to(4600);
  EXPECT_NEAR(slave_position(), rest + 200, 3);
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
}

TEST_F(DwellRig, AnUpdateWithoutADwellEndsTheRestsAndTakesTheNewFactorFromTheNextStateOn) {
  start_master();
  auto& block = cam_dwell();
  enable(block);
  pulse(block, &MC_QX_CamDwell_typ::StartSignal);
  // The update is given in the middle of the first cam, 1000 to 1400, which still runs with the
  // old factor of 800.
  run_master_to(1200);
  block.DwellDistance = 0;
  block.SlaveFactor = 1200;
  block.Update = true;
  ASSERT_TRUE(run_until([&] { return block.ParametersUpdated || block.Error; }));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  // Only if the update is complete before the cam ends at 1400 can the next state take the new
  // factor, and the expected positions below rest on that.
  EXPECT_LT(master_position(), 1400);
  // The change is written under the automat's lock. A lock left set would keep later changes from
  // taking effect.
  EXPECT_EQ(read_par<std::uint8_t>(ParId::AutomatLock), 0);

  bool dwelt = false;
  std::int32_t at_1800 = 0;
  ASSERT_TRUE(run_until([&] {
    dwelt |= block.InDwell;
    // Takes the slave position once, in the first cycle at or beyond master 1800. Zero can mark
    // "not taken yet" because the slave stands near 1000 + 1200 = 2200 by then. Without dwells the
    // cams follow on at 1400 and 1800, so the gain up to 2200 is one whole pass.
    if (at_1800 == 0 && master_position() >= 1800) at_1800 = slave_position();
    return master_position() >= 2200;
  }));
  EXPECT_FALSE(dwelt);
  EXPECT_NEAR(slave_position() - at_1800, 1200, 4) << "a cam pass with the new factor";
  block.Update = false;
  run_cycles();
  EXPECT_FALSE(block.ParametersUpdated);
}

/// The master is a ParID on the slave's drive that a network of the drive raises by two units in
/// every cycle, faster than the start event can follow with a start interval of 1.
struct DwellOnAParId : DwellRig {
  // Builds a counter from three function blocks: a constant of 2, a sum of UserInteger1 and that
  // constant, and a writer that puts the sum back into UserInteger1. Feeding the result back into
  // its own input is what makes the value climb. Each block is created before its inputs are set,
  // and its mode is written last, when the inputs are connected.
  void count_up_user_variable() {
    const auto write_id = [&](ParId par_id, ParId value) { write_par(par_id, value); };
    const ParId step = dfb_par_id(DfbPar::VarInteger0, 0);
    const ParId sum = dfb_par_id(DfbPar::ArithMode, 0);
    const ParId writer = dfb_par_id(DfbPar::EvwrMode, 0);
    write_id(ParId::CreateFunctionBlock, step);
    write_par(step, std::int32_t{2});
    write_id(ParId::CreateFunctionBlock, sum);
    write_id(dfb_par_id(DfbPar::ArithInput1, 0), ParId::UserInteger1);
    write_id(dfb_par_id(DfbPar::ArithInput2, 0), step);
    write_par(sum, std::uint16_t{1});
    write_id(ParId::CreateFunctionBlock, writer);
    write_id(dfb_par_id(DfbPar::EvwrEventInput, 0), ParId::ConstantOne);
    write_id(dfb_par_id(DfbPar::EvwrInput, 0), dfb_par_id(DfbPar::ArithResult, 0));
    write_id(dfb_par_id(DfbPar::EvwrTarget, 0), ParId::UserInteger1);
    write_par(writer, std::uint16_t{2});
  }
};

TEST_F(DwellOnAParId, AStartFollowsAMasterThatPassesTwoUnitsACycleWithoutAJump) {
  make_ready();
  count_up_user_variable();
  auto& block = add(MC_QX_CamDwell, {.Slave = &axis,
                                     .MasterCompDistance = 1000,
                                     .SlaveCompDistance = 1000,
                                     .StopMasterCompDistance = 1000,
                                     .StopSlaveCompDistance = 1000,
                                     .MasterFactor = 1000,
                                     .SlaveFactor = 1000,
                                     .CamTableID = 253,
                                     .MasterParID = ParId::UserInteger1,
                                     .MaxMasterVelocity = 4000});
  // All ratios are 1:1, so two master units ask for two slave units, in the compensation as well
  // as in the cam.
  enable(block);
  EXPECT_EQ(slave().coupling_master.given, ParId::UserInteger1);
  while (read_par<std::int32_t>(ParId::UserInteger1) < 5000) run_cycles(50);

  std::int32_t largest_step = 0;
  std::int32_t last = slave_position();
  // Watches from before the start on, so that the cycle in which the slave sets off is measured
  // too. A jump to catch up with the master would show up as one large step.
  each_cycle([&] {
    largest_step = std::max(largest_step, std::abs(slave_position() - last));
    last = slave_position();
  });
  pulse(block, &MC_QX_CamDwell_typ::StartSignal);
  // The short time limit matters: the start has to take effect soon although the master, already
  // past 5000, never stops climbing.
  ASSERT_TRUE(run_until([&] { return slave_position() != 0; }, 50ms));
  run_for(1s);
  EXPECT_GT(slave_position(), 1000);
  EXPECT_LE(largest_step, 4);
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
}

TEST_F(DwellRig, ASecondEnableFindsItsNetworkAndStopsItsOwnProgramInsteadOfAReset) {
  start_master();
  auto& block = cam_dwell();
  enable(block);
  block.Enable = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy && !block.Active; }));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);

  // Only the second enable is of interest, so what the first one sent is dropped here.
  writes.clear();
  enable(block);
  EXPECT_FALSE(wrote(ParId::CreateFunctionBlock));
  EXPECT_FALSE(wrote(ParId::AutomatReset));
  // Finds the first write of a command in the log. Both lookups give positions in the same
  // container, so the smaller one was sent earlier: the old program is stopped before the new one
  // starts.
  const auto command = [&](AutCommand value) {
    return std::ranges::find(
        writes, test::DriveWrite{.par_id = ParId::AutomatCommand, .value = to_underlying(value)});
  };
  ASSERT_NE(command(AutCommand::Stop), writes.end());
  EXPECT_LT(command(AutCommand::Stop), command(AutCommand::Start));
}

TEST_F(DwellRig, ARefusedUpdateHaltsTheSlaveReleasesTheLockAndLeavesNoProgramToStart) {
  start_master();
  auto& block = cam_dwell();
  enable(block);
  pulse(block, &MC_QX_CamDwell_typ::StartSignal);
  run_master_to(1200);
  // A cam over a master distance of zero is not possible, so the block refuses the update while
  // the slave is moving.
  block.MasterFactor = 0;
  block.Update = true;
  ASSERT_TRUE(run_until([&] { return block.Error; }));
  EXPECT_EQ(block.ErrorID, ErrorCode::InvalidInput);
  EXPECT_EQ(slave().state, McAxisState::StandStill);
  // The program no longer belongs to the block but counts as reset, so that nothing can start what
  // the failed update left behind.
  EXPECT_EQ(slave().automat_owner, FbId::ResetAutPar);
  EXPECT_EQ(read_par<std::uint8_t>(ParId::AutomatLock), 0);
}

// A block that holds the slave's lock may be amidst a check of the state and its write: the
// refusal of the network gives the slave back only once the lock is free again.
TEST_F(DwellRig, ANetworkThatTheDriveRefusesGivesTheSlaveBackUnderItsLock) {
  start_master();
  auto& block = cam_dwell();
  block.StartParID = ParId{65000};  // No parameter of the drive's.
  block.Enable = true;
  constexpr std::uint8_t await_network = 10;
  ASSERT_TRUE(run_until([&] { return block.State == await_network || block.Error; }));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);

  McObj& object = *axis.nc_object->mc_obj;
  ASSERT_TRUE(lockMcObj(object));
  // The drive's refusal has arrived at this point. The three cycles after it give the block time
  // to react, and it must not: the lock is still held, so it stays in its state without an
  // outcome.
  ASSERT_TRUE(run_until([&] { return object.list.header.error; }));
  run_cycles(3);
  EXPECT_EQ(Outcome::of(block), Outcome::none());
  EXPECT_EQ(block.State, await_network);

  unlockMcObj(object);
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(object.state, McAxisState::StandStill);
  EXPECT_NE(object.owner.fb, FbId::CamDwell);
}

// The cycle sets an ErrorStop under the slave's lock: the running block gives the slave up only
// under the lock, once it is free again.
TEST_F(DwellRig, AnErrorStopEndsTheRunningBlockAndGivesTheSlaveUpUnderItsLock) {
  start_master();
  auto& block = cam_dwell();
  enable(block);
  McObj& object = *axis.nc_object->mc_obj;
  ASSERT_EQ(object.owner.fb, FbId::CamDwell);

  ASSERT_TRUE(lockMcObj(object));
  object.set_state(McAxisState::ErrorStop);
  // The block is called with the slave in ErrorStop but finds the lock taken. It has to try again
  // in later calls and may neither report an error nor drop its ownership yet.
  run_cycles(3);
  EXPECT_EQ(Outcome::of(block), Outcome::none());
  EXPECT_EQ(object.owner.fb, FbId::CamDwell);

  unlockMcObj(object);
  // Here nobody else took the slave, so the block fails with an error of its own. Had another
  // command become owner first, the outcome would be an abort.
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::SynchronizedMovementNotPossible));
  EXPECT_EQ(object.owner.fb, FbId::None);
}

TEST_F(DwellRig, AnotherCommandThatTookTheSlaveBeforeItsErrorStopAbortsTheRunningBlock) {
  start_master();
  auto& block = cam_dwell();
  enable(block);
  expect_aborted_by_a_command_before_an_error_stop(block);
}

// A slave that falls into ErrorStop while it still runs down from the block's halt ends the wait
// for its rest at once: the block gives the slave up only under its lock, once it is free again.
TEST_F(DwellRig, AnErrorStopDuringTheHaltGivesTheSlaveUpUnderItsLock) {
  start_master();
  auto& block = cam_dwell();
  enable(block);
  pulse(block, &MC_QX_CamDwell_typ::StartSignal);
  run_master_to(1300);
  McObj& object = *axis.nc_object->mc_obj;
  object.app->limits.maximum.positive_deceleration = 1000;  // A halt that lasts a while.
  object.app->limits.maximum.negative_deceleration = 1000;
  block.Enable = false;
  ASSERT_TRUE(run_until([&] { return block.Coupling.halt.phase == HaltPhase::AwaitStandstill; }));
  // The slave must still be running down here. At standstill the wait would end by itself, and the
  // ErrorStop would not be what ends it.
  ASSERT_TRUE(object.is_moving());

  ASSERT_TRUE(lockMcObj(object));
  object.set_state(McAxisState::ErrorStop);
  run_cycles(3);
  EXPECT_TRUE(block.Busy);
  EXPECT_EQ(object.owner.fb, FbId::CamDwell);

  unlockMcObj(object);
  ASSERT_TRUE(run_until([&] { return !block.Busy; }));
  EXPECT_EQ(object.owner.fb, FbId::None);
}

TEST_F(DwellRig, InputsThatDoNotConvertAreRefusedBeforeAnythingIsSent) {
  start_master();
  // Adds a new block per case, so that no error or input of an earlier case remains. The change is
  // applied after the valid inputs, so one wrong value causes the refusal.
  const auto refusal = [&](auto change) {
    auto& block = cam_dwell();
    change(block);
    trigger(block);
    return await(block);
  };
  EXPECT_EQ(refusal([](auto& block) { block.CamTableID = 0; }),
            Outcome::failed(ErrorCode::CamTableIdInvalid));
  EXPECT_EQ(refusal([](auto& block) { block.CamTableID = 254; }),
            Outcome::failed(ErrorCode::CamTableIdInvalid));
  // NaN fails no ordinary range comparison with a result of true, so it needs a check of its own.
  // The next case, 3e9, is a proper number but lies beyond the 32-bit limit of 2147483647.
  EXPECT_EQ(refusal([](auto& block) { block.DwellDistance = std::nanf(""); }),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(refusal([](auto& block) { block.MasterFactor = 3e9f; }),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_FALSE(wrote(ParId::CreateFunctionBlock));
}

/// Movements of 400:1000 from master 1000 with a dwell of 200.
struct AutoCamDwell : DwellRig {
  MC_QX_AutoCamDwell_typ& auto_cam_dwell() {
    // Expected course: movement from 1000 to 1400, dwell to 1600, movement to 2000, dwell to 2200.
    // One round takes 600 master units and adds 1000 to the slave.
    return add(MC_QX_AutoCamDwell, {.Master = &virtual_axis,
                                    .Slave = &axis,
                                    .StopMasterCompDistance = 200,
                                    .StopSlaveCompDistance = 200,
                                    .MasterStartPosition = 1000,
                                    .DwellDistance = 200,
                                    .MoveMasterDistance = 400,
                                    .MoveSlaveDistance = 1000,
                                    .MaxMasterVelocity = 1000});
  }
};

TEST_F(AutoCamDwell, EveryMovementIsACompensationWithADwellBetweenAndEnableFalseHalts) {
  start_master();
  auto& block = auto_cam_dwell();
  enable(block);
  pulse(block, &MC_QX_AutoCamDwell_typ::StartSignal);
  run_master_to(1200);
  EXPECT_TRUE(block.InCompensation);
  run_master_to(1410);
  EXPECT_NEAR(slave_position(), 1000, 2);
  EXPECT_TRUE(block.InDwell);
  run_master_to(1590);
  EXPECT_NEAR(slave_position(), 1000, 2);
  run_master_to(2010);
  EXPECT_NEAR(slave_position(), 2000, 2);
  run_master_to(2190);
  EXPECT_NEAR(slave_position(), 2000, 2);

  // Master 2300 lies inside the third movement, 2200 to 2600, so the block has to halt a moving
  // slave and not one that rests in a dwell.
  run_master_to(2300);
  block.Enable = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_FALSE(block.Active);
  EXPECT_EQ(slave().state, McAxisState::StandStill);
  const std::int32_t halted = slave_position();
  run_for(1s);
  EXPECT_EQ(slave_position(), halted);
}

TEST_F(AutoCamDwell, AnotherCommandThatTookTheSlaveBeforeItsErrorStopAbortsTheRunningBlock) {
  start_master();
  auto& block = auto_cam_dwell();
  enable(block);
  expect_aborted_by_a_command_before_an_error_stop(block);
}

TEST_F(AutoCamDwell, AMovementShorterThanOneMasterUnitIsRefused) {
  start_master();
  auto& block = auto_cam_dwell();
  // Half a unit leaves no whole master unit for the movement.
  block.MoveMasterDistance = 0.5f;
  trigger(block);
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(AutoCamDwell, TheTriggerParIdsStartAndStopOnTheDriveAlone) {
  start_master();
  auto& block = auto_cam_dwell();
  block.StartParID = ParId::UserInteger1;
  block.StopParID = ParId::UserInteger2;
  enable(block);
  write_par(ParId::UserInteger1, std::int32_t{1});
  run_master_to(1410);
  EXPECT_NEAR(slave_position(), 1000, 2);
  // The stop arrives in the dwell between 1400 and 1600. The rest at 2200 is made up of 1000 from
  // the first movement, 1000 from the second and 200 from the stop compensation.
  write_par(ParId::UserInteger2, std::int32_t{1});
  ASSERT_TRUE(run_until([&] { return master_position() >= 3000; }));
  const std::int32_t rest = slave_position();
  EXPECT_NEAR(rest, 2200, 2)
      << "the stop waits out the dwell and leads to rest 200 beyond the movement";
  EXPECT_TRUE(block.Active);
  EXPECT_FALSE(block.InSync);
  // Goes beyond the next start position at 4600. The start ParID still holds 1, but without a new
  // edge the slave must stay where it is.
  run_master_to(5500);
  EXPECT_EQ(slave_position(), rest) << "a start ParID held at 1 starts one cycle";
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
}

}  // namespace
}  // namespace kvx10::mc
