/*
 * Drives one cam coupling block through its life on a simulated slave: Enable programs the
 * automat, Start or Restart couples, Leave uncouples, and dropping Enable halts. The fixture's
 * helpers build the block and bring it to a known state; the tests then change its inputs between
 * cycles and watch its outputs, the slave's state and the recorded drive writes. Positions are
 * compared over whole or half master periods, where the expected slave travel follows from the cam
 * table and its factors. Further tests cover commands from other blocks and refused inputs.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include <kvx10/mc/cam_automat.hpp>

#include "coupling_rig.hpp"

namespace kvx10::test {
namespace {

struct QxCamIn : CamCoupling {
  // Sets the master, slave, table, factors and mode after taking the caller's inputs, so values
  // passed for these are overwritten. A test that needs others changes the returned block before
  // the next cycle. Table 1 spans 360 by 100, so a factor of 10 makes one cycle 3600 master units
  // and 1000 slave units.
  MC_QX_CamIn_typ& qx(QxCamMode mode, MC_QX_CamIn_typ inputs = {}) {
    inputs.Master = &master;
    inputs.Slave = &axis;
    inputs.CamTableID = 1;
    inputs.MasterFactor = 10;
    inputs.SlaveFactor = 10;
    inputs.Mode = mode;
    return add(MC_QX_CamIn, inputs);
  }

  // Waiting for Error as well ends the wait at once on a refusal, and the second assertion then
  // shows the error. A failed assertion only leaves this helper; the calling test goes on.
  void enable(MC_QX_CamIn_typ& block) {
    block.Enable = true;
    ASSERT_TRUE(run_until([&] { return block.Active || block.Error; }, 10s))
        << "state " << int{block.State};
    ASSERT_TRUE(block.Active) << to_underlying(block.ErrorID);
  }

  // An error or an abort also ends the wait, but the result is then false unless the output shows.
  // Callers can therefore print ErrorID as the reason.
  bool run_until_shown(MC_QX_CamIn_typ& block, bool MC_QX_CamIn_typ::*output) {
    return run_until([&] { return block.*output || block.Error || block.CommandAborted; }, 20s) &&
           block.*output;
  }

  /// Enables the block and starts its cam.
  void couple(MC_QX_CamIn_typ& block) {
    enable(block);
    block.Start = true;
    ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
    // Start goes back to false for one cycle, so the block has seen it low before the test gives
    // its next command.
    block.Start = false;
    run_cycles();
  }
};

TEST_F(QxCamIn, EnableProgramsWithoutMovingThenStartLeadsInAndLeaveLeadsOut) {
  start_master();
  auto& block = qx(QxCamMode::LeadInCamLeadOut, {.LeadInMasterDistance = 1800,
                                                 .LeadInSlaveDistance = 500,
                                                 .LeadOutMasterDistance = 1800,
                                                 .LeadOutSlaveDistance = 500});
  // Enable may only program the drive. The exact comparison below would show even one unit of
  // movement.
  const std::int32_t standing = axis.monitor.position;
  enable(block);
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
  EXPECT_EQ(axis.monitor.position, standing);

  block.Start = true;
  EXPECT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InLeadIn)) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled);
  EXPECT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
  EXPECT_TRUE(block.InSync);
  block.Start = false;

  block.Leave = true;
  EXPECT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InLeadOut)) << to_underlying(block.ErrorID);
  // InSync falls when the lead-out is over, while Active stays: leaving ends the coupling and not
  // the enable.
  ASSERT_TRUE(run_until([&] { return !block.InSync || block.Error; }, 20s));
  EXPECT_TRUE(block.Active) << to_underlying(block.ErrorID);
  block.Leave = false;
  ASSERT_TRUE(run_until([&] { return slave_object().state == McAxisState::StandStill; }));
  run_for(100ms);
  // The reference is taken 100 ms after the state has changed, so the exact comparison does not
  // catch the last of the lead-out.
  const std::int32_t stood = axis.monitor.position;
  run_for(200ms);
  EXPECT_EQ(axis.monitor.position, stood) << "it stands";

  // Enable has been true all along, so this start has to work without programming the block anew.
  block.Start = true;
  EXPECT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << "a second start couples again";
}

TEST_F(QxCamIn, ALeaveWithALeadOutPositionLeadsOutWhenTheMasterPassesItWithinTheCam) {
  start_master();
  auto& block =
      qx(QxCamMode::CamLeadOut,
         {.LeadOutPosition = 1800, .LeadOutMasterDistance = 1000, .LeadOutSlaveDistance = 300});
  couple(block);
  // At 300 the master is still ahead of the lead-out position 1800, so the lead-out can begin in
  // this same cycle. Leave given behind 1800 would test the next cycle instead.
  run_master_into_period(300);
  block.Leave = true;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InLeadOut)) << to_underlying(block.ErrorID);
  // The remainder is the place within the cycle: about 1800 if the position counts, about 0 if the
  // block had waited for the cycle's end.
  EXPECT_NEAR(master.monitor.position % period, 1800, 10) << "not at the end of the cycle";
}

TEST_F(QxCamIn, ADirectStartEntersTheCamWhereTheMasterStandsAndLeaveEndsItAtOnce) {
  start_master();
  auto& block = qx(QxCamMode::DirectCam, {.MasterStartPosition = 100});
  enable(block);
  // Clears what Enable has sent, so the search below finds the entry distance written for the
  // start.
  writes.clear();
  block.Start = true;
  // Read before the cycle that sees Start. With the master at 1300, for example, it is (1300 -
  // 100) % 3600 = 1200. The master moves on until the block sends its own value, hence the
  // tolerance of 3.
  const std::int32_t into = (master.monitor.position - 100) % period;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled) << "InCam shows a coupled slave";
  const auto entry = std::ranges::find(writes, ParId::AutomatStartDistance, &DriveWrite::par_id);
  ASSERT_NE(entry, writes.end());
  EXPECT_NEAR(entry->value, into, 3) << "the master's way from the start position";
  // Half a period moves the slave by half of its 1000 units.
  EXPECT_NEAR(follow_master(period / 2), 500, 2);
  block.Leave = true;
  ASSERT_TRUE(run_until([&] { return !block.InSync; }, 2s));
  EXPECT_TRUE(block.Active);
}

TEST_F(QxCamIn, EndOfProfilePulsesOnceAMainCamCycleAndNeverInTheLeadIn) {
  start_master();
  auto& block =
      qx(QxCamMode::LeadInCam, {.LeadInMasterDistance = 1800, .LeadInSlaveDistance = 500});
  enable(block);
  block.Start = true;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InLeadIn)) << to_underlying(block.ErrorID);
  int in_lead_in = 0;
  // The sum grows with each look that finds the output set, so it must still be 0 when InCam ends
  // the wait.
  ASSERT_TRUE(run_until([&] {
    in_lead_in += block.EndOfProfile ? 1 : 0;
    return block.InCam || block.Error;
  }));
  EXPECT_EQ(in_lead_in, 0);
  const std::int32_t from = master.monitor.position;
  int ends = 0;
  ASSERT_TRUE(run_until(
      [&] {
        ends += block.EndOfProfile ? 1 : 0;
        // Counting starts as the main cam begins, so its cycles end after 3600 and 7200 units.
        // Stopping at 9000 leaves half a period to either side, and a pulse that lasts longer than
        // one look would make the count exceed 2.
        return master.monitor.position - from >= 2 * period + period / 2;
      },
      20s));
  EXPECT_EQ(ends, 2);
}

TEST_F(QxCamIn, UpdateChangesTheRunningCamOnlineAndSendsNothingWhenNothingChanged) {
  start_master();
  auto& block = qx(QxCamMode::Cam);
  couple(block);

  writes.clear();
  block.Update = true;
  ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error; }));
  // UpdateDone has to come even when no parameter differs, so a caller waiting for it is not left
  // hanging.
  EXPECT_TRUE(writes.empty()) << "nothing has changed";
  block.Update = false;
  run_cycles();
  EXPECT_FALSE(block.UpdateDone);

  block.SlaveFactor = 20;
  block.Update = true;
  ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error; }));
  EXPECT_THAT(writes, testing::Contains(DriveWrite{ParId::AutomatSlaveFactor, 20}));
  // Measures from the start of a cycle, so the whole period runs with the new factor: 100 × 20 =
  // 2000 slave units.
  run_master_into_period(0);
  EXPECT_NEAR(follow_master(period), 2000, 2);
  EXPECT_TRUE(block.InCam);
}

TEST_F(QxCamIn, EnableFalseWhileCoupledHaltsTheSlaveWithoutAnError) {
  start_master();
  auto& block = qx(QxCamMode::Cam);
  couple(block);
  block.Enable = false;
  // Busy stays true during the halt and falls when it is over, so the state is only checked after
  // that.
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_FALSE(block.Active);
  EXPECT_FALSE(axis.movement.state != MovementState::None);
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
}

TEST_F(QxCamIn, ACommandThatTakesTheSlaveDuringTheHaltAbortsTheBlock) {
  start_master();
  auto& block = qx(QxCamMode::Cam);
  couple(block);
  block.Enable = false;
  // One cycle is enough for the block to begin the halt but not to finish it, which leaves room
  // for the other command to take the slave.
  run_cycles();
  ASSERT_TRUE(block.Busy) << "the halt is under way";
  auto& move = add(MC_MoveVelocity,
                   {.Axis = &axis, .Velocity = 100, .Acceleration = 1e4f, .Deceleration = 1e4f});
  trigger(move);
  EXPECT_EQ(await(block), Outcome::aborted());
  ASSERT_TRUE(run_until([&] { return move.InVelocity || move.Error || move.CommandAborted; }));
  EXPECT_TRUE(move.InVelocity) << to_underlying(move.ErrorID);
  // The aborted block must not touch the slave's state or owner any more; both belong to the new
  // movement.
  EXPECT_EQ(slave_object().owner.fb, FbId::MoveVelocity);
  EXPECT_EQ(slave_object().state, McAxisState::ContinuousMotion);
}

TEST_F(QxCamIn, AStopThatComesRightAfterTheStartKeepsTheAutomatFromStarting) {
  start_master();
  auto& block = qx(QxCamMode::DirectCam);
  enable(block);
  auto& stop = add(MC_Stop, {.Axis = &axis, .Deceleration = 1e4f});
  // Both inputs rise before the next cycle, so the stop meets a start whose automat is not yet
  // running.
  block.Start = true;
  stop.Execute = true;
  EXPECT_EQ(await(block), Outcome::aborted());
  run_for(500ms);
  const std::int32_t stood = axis.monitor.position;
  // The master keeps moving during this time, so a cam that had started after all would move the
  // slave away from the position just read.
  run_for(500ms);
  EXPECT_EQ(axis.monitor.position, stood) << "the cam has not started";
  EXPECT_FALSE(block.InCam);
}

TEST_F(QxCamIn, RestartAfterAHaltCarriesOnFromWhereTheSlaveStandsWithoutAJump) {
  start_master();
  auto& block = qx(QxCamMode::Cam);
  couple(block);
  block.Enable = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);

  enable(block);
  EXPECT_FALSE(block.InCam) << "it stands";
  block.Restart = true;
  // Watching begins before the first cycle that sees Restart, so the moment of coupling is
  // included in largest_step.
  watch_steps();
  ASSERT_TRUE(run_until([&] { return block.InCam || block.Error || block.CommandAborted; }, 20s))
      << to_underlying(block.ErrorID);
  ASSERT_TRUE(block.InCam) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled) << "InCam shows a coupled slave";
  EXPECT_EQ(slave_object().owner.fb, FbId::QxCamIn);
  block.Restart = false;
  EXPECT_NEAR(follow_master(period), 1000, 2) << "it follows the cam again";
  // A slave drawn to the cam's position for the present master could move by hundreds of units in
  // one step; following the cam takes only a few.
  EXPECT_LE(largest_step, 10) << "no jump on the restart";
}

/// How far master and slave go while the block shows `output`.
struct Travel {
  std::int32_t master = 0;
  std::int32_t slave = 0;
};

TEST_F(QxCamIn, LeadInAndLeadOutCamsMoveTheSlaveByTheirOwnFactorsAroundTheMainCam) {
  start_master();
  auto& block = qx(QxCamMode::LeadInCamLeadOut, {.LeadInCamTableID = 1,
                                                 .LeadInMasterFactor = 5,
                                                 .LeadInSlaveFactor = 5,
                                                 .LeadOutCamTableID = 1,
                                                 .LeadOutMasterFactor = 5,
                                                 .LeadOutSlaveFactor = 2});
  enable(block);
  // Waits for the output to show and to fall again, and returns the way covered in between. It
  // uses EXPECT because gtest's ASSERT macros need a function that returns void. After an error
  // the distances are still returned, but they mean little.
  const auto travel_while = [&](bool MC_QX_CamIn_typ::*output) {
    EXPECT_TRUE(run_until_shown(block, output)) << to_underlying(block.ErrorID);
    const std::int32_t master_from = master.monitor.position;
    const std::int32_t slave_from = axis.monitor.position;
    EXPECT_TRUE(run_until([&] { return !(block.*output) || block.Error; }, 20s));
    return Travel{master.monitor.position - master_from, axis.monitor.position - slave_from};
  };
  block.Start = true;
  const Travel lead_in = travel_while(&MC_QX_CamIn_typ::InLeadIn);
  // 360 × 5 = 1800 master units, and 100 × 5 = 500 slave units below.
  EXPECT_NEAR(lead_in.master, 1800, 3) << "the lead-in cam's period times its factor";
  EXPECT_NEAR(lead_in.slave, 500, 3);
  EXPECT_TRUE(block.InCam) << "the main cam follows at once";
  EXPECT_FALSE(block.InLeadIn);
  block.Start = false;

  // Given while the main cam runs. The cam has to finish its cycle first, which the travel
  // measured next shows.
  block.Leave = true;
  const Travel main_cam = travel_while(&MC_QX_CamIn_typ::InCam);
  EXPECT_EQ(main_cam.master % period, 0) << "the cam runs its cycle to the end";
  // Multiplied crosswise to stay exact in integers: one cycle gives 1000 × 3600 = 3600 × 1000.
  EXPECT_EQ(main_cam.slave * period, main_cam.master * 1000);
  EXPECT_TRUE(block.InLeadOut) << "the lead-out cam follows at once";
  const Travel lead_out = travel_while(&MC_QX_CamIn_typ::InLeadOut);
  EXPECT_NEAR(lead_out.master, 1800, 3);
  // The lead-out uses the same table with slave factor 2, so 100 × 2 = 200.
  EXPECT_NEAR(lead_out.slave, 200, 3);
  ASSERT_TRUE(run_until([&] { return slave_object().state == McAxisState::StandStill; }));
  EXPECT_TRUE(block.Active);
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
}

TEST_F(QxCamIn, AMasterParIdOfTheSlavesDriveIsReadForADirectStartAndLeavesTheListFree) {
  start_master();
  const std::int32_t& value = ramp_user_integer(50'000, 2);
  MC_QX_CamIn_typ inputs{.MasterStartPosition = 1000, .MasterParID = ParId::UserInteger1};
  auto& block = qx(QxCamMode::DirectCam, inputs);
  // qx has set the axis as master. It is cleared before the first cycle so that the ParID is the
  // master source.
  block.Master = {};
  enable(block);
  EXPECT_EQ(slave_object().coupling_master.given, ParId::UserInteger1);
  writes.clear();
  block.Start = true;
  const std::int32_t read_about = value;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
  const auto entry = std::ranges::find(writes, ParId::AutomatStartDistance, &DriveWrite::par_id);
  ASSERT_NE(entry, writes.end());
  // With a value of 50,800, for example, the distance is (50,800 - 1000) % 3600 = 3000. The ramp
  // goes on while the drive is read, so the tolerance covers several cycles.
  EXPECT_NEAR(entry->value, (read_about - 1000) % period, 20) << "the ParID's value, as read";

  const std::int32_t slave_from = axis.monitor.position;
  // The ramp adds 2 a cycle, so 900 cycles make 1800 units, half a period, and the slave moves
  // 500.
  run_cycles(900);
  EXPECT_NEAR(axis.monitor.position - slave_from, 500, 2) << "1000 a period of the ParID";
  EXPECT_EQ(write_to_slave(), Outcome::done()) << "the read has given the slave's list back";
  EXPECT_TRUE(block.InCam);
}

struct RefusedCommand {
  const char* what;
  bool coupled;  ///< The cam runs when the commands come.
  // Set together before one cycle, so the block sees them as simultaneous commands.
  bool start, leave, restart;
  ErrorCode error;
};

TEST_F(QxCamIn, CommandsThatDoNotFitTheSlavesStateAreRefusedAndStopARunningCamFirst) {
  start_master();
  using enum ErrorCode;
  // The order matters: the first case needs an automat that has never run, and the later cases
  // that couple would end that.
  const RefusedCommand cases[] = {
      // The drive refuses to restart an automat that has never run; the list has shown a movement
      // meanwhile, so the block takes the refusal for one of its inputs.
      {"restart before any start", false, false, false, true, InvalidInput},
      {"leave while it stands", false, false, true, false, NotInThisState},
      {"start with restart", false, true, false, true, MultipleCommands},
      {"leave with restart while coupled", true, false, true, true, MultipleCommands},
      {"restart while coupled", true, false, false, true, NotInThisState},
  };
  for (const RefusedCommand& refused : cases) {
    auto& block = qx(QxCamMode::Cam);
    if (refused.coupled) {
      couple(block);
    } else {
      enable(block);
    }
    block.Start = refused.start;
    block.Leave = refused.leave;
    block.Restart = refused.restart;
    EXPECT_EQ(await(block, 5s), Outcome::failed(refused.error)) << refused.what;
    // Checked as soon as the error shows, without another cycle. For the coupled cases the cam
    // must therefore have stopped before the block reports.
    EXPECT_EQ(axis.movement.state, MovementState::None) << refused.what;
    EXPECT_EQ(slave_object().state, McAxisState::StandStill) << refused.what;
    // The cycle with Enable false lets this block go before the next case puts a new one on the
    // same slave.
    block.Enable = false;
    run_cycles();
  }
}

TEST_F(QxCamIn, StartAndRestartRefuseAProgramThatAnotherBlockHasChanged) {
  start_master();
  for (const bool restart : {false, true}) {
    auto& block = qx(QxCamMode::Cam);
    enable(block);
    using Reset = MC_QX_ResetAutPar_typ;
    // Changes the automat's parameters behind the block's back, between its Enable and its Start.
    // Coupling now would run a program that is no longer the one it has written.
    ASSERT_EQ(execute(MC_QX_ResetAutPar,
                      {.GlobalReset = Reset::reset_selected, .StateReset = Reset::reset_none}),
              Outcome::done());
    (restart ? block.Restart : block.Start) = true;
    EXPECT_EQ(await(block), Outcome::failed(ErrorCode::AutomatNotInitialized)) << restart;
    EXPECT_EQ(slave_object().state, McAxisState::StandStill);
    block.Enable = false;
    run_cycles();
  }
}

struct RefusedInputs {
  const char* what;
  void (*change)(MC_QX_CamIn_typ&);  ///< Of inputs that are valid as they stand.
  ErrorCode error;
};

TEST_F(QxCamIn, WrongInputsAreRefusedBeforeAnythingIsSent) {
  start_master();
  using enum ErrorCode;
  using In = MC_QX_CamIn_typ;
  // The products decide some cases: 6,000,000 × 360 = 2,160,000,000 is more than 2,147,483,647,
  // while 1e10 does not fit into 32 bits. The lead-in and lead-out inputs are refused although the
  // mode used is Cam, so they are checked even where the mode does not call for them.
  const RefusedInputs cases[] = {
      {"mode 1", [](In& in) { in.Mode = QxCamMode{1}; }, InvalidInput},
      {"mode 12", [](In& in) { in.Mode = QxCamMode{12}; }, InvalidInput},
      {"cam table ID 0", [](In& in) { in.CamTableID = 0; }, CamTableIdInvalid},
      {"cam table ID 15", [](In& in) { in.CamTableID = 15; }, CamTableIdInvalid},
      {"lead-in cam 15", [](In& in) { in.LeadInCamTableID = 15; }, CamTableIdInvalid},
      {"lead-out cam 254", [](In& in) { in.LeadOutCamTableID = 254; }, CamTableIdInvalid},
      {"master factor 0", [](In& in) { in.MasterFactor = 0; }, InvalidInput},
      {"a lead-in cam without its factor", [](In& in) { in.LeadInCamTableID = 1; }, InvalidInput},
      {"an interval beyond 31 bits", [](In& in) { in.MasterFactor = 6'000'000; }, InvalidInput},
      {"a start position that is no number",
       [](In& in) { in.MasterStartPosition = std::numeric_limits<float>::quiet_NaN(); },
       InvalidInput},
      {"a lead-in beyond 32 bits", [](In& in) { in.LeadInMasterDistance = 1e10f; }, InvalidInput},
  };
  for (const RefusedInputs& refused : cases) {
    writes.clear();
    auto& block = qx(QxCamMode::Cam);
    // Applied to the finished block, since qx would overwrite a changed mode, table or factor.
    refused.change(block);
    block.Enable = true;
    ASSERT_TRUE(run_until([&] { return block.Error; })) << refused.what;
    EXPECT_EQ(block.ErrorID, refused.error) << refused.what;
    EXPECT_TRUE(writes.empty()) << refused.what;
    block.Enable = false;
  }
}

}  // namespace
}  // namespace kvx10::test
