/*
 * Runs MC_QX_AutCommand against a software drive: starting, halting, stopping and restarting a cam
 * automat, setting signals and writing the lock. Most program tests go through start_program,
 * which gets the master moving, writes the two states, enables the block and raises Start once
 * Valid shows; they then step along by master position and compare the slave with the 1:2 gear of
 * state 1. Commands take effect on rising edges, so inputs are lowered again before the next use.
 * A second fixture puts the master on another drive and goes through the same sequence by hand.
 */
#include "motion_library/cam_automat/cam_automat_rig.hpp"

namespace kvx10::mc {
namespace {

using test::Outcome;

struct AutCommand : CamAutomatRig {
  // From the 1000 units/s that the slave reaches in state 1, this ramp brakes within 1000² / (2 ·
  // 100000) = 5 units. Tests that measure a braking distance replace it with a flatter one before
  // they enable the block.
  MC_QX_AutCommand_typ& command = add(MC_QX_AutCommand, {.Deceleration = 1e5f});

  /// Enables the block and starts the configured program.
  void start_program() {
    start_master();
    configure();
    trigger(command);
    // Start is raised after Valid, so that its edge falls in a cycle in which the block is already
    // enabled.
    ASSERT_TRUE(run_until([&] { return command.Valid; }));
    command.Start = true;
    run_cycles(2);
    // Start goes low again so that a later Stop, Halt or Restart does not meet a Start that is
    // still high.
    command.Start = false;
  }

  // Holds the input for two cycles and then runs one more with it low, so the block sees the
  // falling level and a second pulse of the same input is a new edge.
  void pulse(bool& input) {
    input = true;
    run_cycles(2);
    input = false;
    run_cycles();
  }
};

TEST_F(AutCommand, TheConfiguredProgramCouplesTheSlaveOncePerInterval) {
  start_program();
  EXPECT_FALSE(command.Error) << to_underlying(command.ErrorID);
  // Just short of the start position 1000: the automat runs, but it is still in state 0 and the
  // slave has not moved.
  run_master_to(990);
  EXPECT_EQ(slave_position(), 0);
  EXPECT_EQ(command.ActualStateIndex, 0);
  EXPECT_TRUE(command.Running);
  EXPECT_EQ(slave().state, McAxisState::AutomatRunning);
  // Halfway through state 1: (1500 - 1000) · 2000 / 1000 = 1000. The wait ends in the first cycle
  // at or beyond 1500, so the tolerance takes up the overshoot.
  run_master_to(1500);
  EXPECT_NEAR(slave_position(), 1000, 10);
  EXPECT_EQ(command.ActualStateIndex, 1);
  EXPECT_EQ(command.ActualCamDataIndex, 0xFFFF);
  EXPECT_TRUE(command.InCam);
  // State 1 ended at master 2000 with the slave at 2000. The slave is at rest from there on, so
  // the comparison can be exact.
  run_master_to(2100);
  EXPECT_EQ(slave_position(), 2000);
  // The next start is due at 1000 + 4000 = 5000, so at 4900 the slave must still be waiting in
  // state 0.
  run_master_to(4900);
  EXPECT_EQ(slave_position(), 2000);
  EXPECT_EQ(command.ActualStateIndex, 0);
  EXPECT_TRUE(command.Running);

  auto& read = add(MC_QX_ReadAutPosition);
  EXPECT_EQ(execute(read), Outcome::done());
  EXPECT_FLOAT_EQ(read.Position, 2000);
}

TEST_F(AutCommand, AHaltBrakesTheSlaveAndARestartCouplesItAgainWithoutAJump) {
  // Flat enough to measure: at 500 units/s of the master the slave does 1000 units/s, and 1000² /
  // (2 · 1000) gives the 500 units expected below.
  command.Deceleration = 1000;
  start_program();
  run_master_to(1200);
  const std::int32_t braking_from = slave_position();
  pulse(command.Halt);
  ASSERT_TRUE(run_until([&] { return slave().state == McAxisState::StandStill; }));
  EXPECT_NEAR(slave_position() - braking_from, 500, 15) << "from 1000 units/s at 1000 units/s²";
  EXPECT_TRUE(command.Stopped);
  EXPECT_FALSE(command.Running);
  const std::int32_t halted_at = slave_position();

  pulse(command.Restart);
  EXPECT_FALSE(command.Error) << to_underlying(command.ErrorID);
  ASSERT_TRUE(run_until([&] { return command.Running; }));
  // The master has moved on during the halt. A slave that caught up with it would be far from
  // halted_at as soon as Running shows.
  EXPECT_NEAR(slave_position(), halted_at, 20);
  run_master_to(5000);
  EXPECT_FALSE(command.Error) << to_underlying(command.ErrorID);
}

TEST_F(AutCommand, AHaltWithoutAUsableDecelerationTakesTheAxisLimit) {
  // A limit-set selector that names no set leaves the ramp 0, which the drive would not stop with.
  slave_object().parameters.limit_set = LimitSet{3};
  command.Deceleration = 0;
  start_program();
  run_master_to(1200);
  pulse(command.Halt);
  ASSERT_TRUE(run_until([&] { return slave().state == McAxisState::StandStill; }));
  EXPECT_TRUE(command.Stopped);
  EXPECT_FALSE(command.Error) << to_underlying(command.ErrorID);
}

// Unlike a Halt, a Stop does not end in Stopped, and the automat cannot be taken up again: the
// block passes the Restart on and reports the drive's refusal as DriveError.
TEST_F(AutCommand, AfterAStopARestartIsRefusedByTheDrive) {
  start_program();
  run_master_to(1200);
  pulse(command.Stop);
  ASSERT_TRUE(run_until([&] { return slave().state == McAxisState::StandStill; }));
  // Leaves time for an output that comes late, so that the two checks below hold for the settled
  // state and not just for the first cycle at standstill.
  run_for(std::chrono::seconds{1});
  EXPECT_FALSE(command.Running);
  EXPECT_FALSE(command.Stopped);
  pulse(command.Restart);
  ASSERT_TRUE(run_until([&] { return command.Error; }));
  EXPECT_EQ(command.ErrorID, ErrorCode::DriveError);
}

TEST_F(AutCommand, ContradictingCommandsInOneCycleAreRefused) {
  start_program();
  run_master_to(1200);
  // Both edges fall in the same cycle. The block decides for neither: it brings the slave to a
  // halt and then reports the error, so standstill is already reached when Error is seen.
  command.Start = command.Stop = true;
  ASSERT_TRUE(run_until([&] { return command.Error; }));
  EXPECT_EQ(command.ErrorID, ErrorCode::MultipleCommands);
  EXPECT_EQ(slave().state, McAxisState::StandStill) << "halted before the error shows";
}

TEST_F(AutCommand, AnAutomatThatACouplingProgrammedIsNotStarted) {
  start_master();
  configure();
  // Overwrites the owner that configure() left behind. The program itself is complete in the
  // drive, so the refusal of Start can come from the owner alone.
  axis.nc_object->mc_obj->automat_owner = FbId::CamIn;
  trigger(command);
  ASSERT_TRUE(run_until([&] { return command.Valid; }));
  pulse(command.Start);
  ASSERT_TRUE(run_until([&] { return command.Error; }));
  EXPECT_EQ(command.ErrorID, ErrorCode::AutomatNotInitialized);
}

TEST_F(AutCommand, SignalEdgesOfOneCycleGoInOneListAndASignalSetAndResetIsRefused) {
  start_master();
  trigger(command);
  ASSERT_TRUE(run_until([&] { return command.Valid; }));
  // Marks the end of the writes made while enabling, so that the loop below looks at later ones
  // only.
  const std::size_t from = writes.size();
  command.SetSignal1 = command.SetSignal3 = command.ResetSignal2 = true;
  run_cycles(5);
  std::vector<std::pair<ParId, std::int32_t>> signals;
  for (std::size_t index = from; index < writes.size(); ++index) {
    const ParId par_id = writes[index].par_id;
    if (par_id == ParId::AutomatSetSignal || par_id == ParId::AutomatResetSignal) {
      signals.emplace_back(par_id, writes[index].value);
    }
  }
  // Signal n is bit n - 1: signals 1 and 3 make 0b101 and signal 2 makes 0b010. Comparing the
  // whole vector also proves that each parameter is written once, with the set before the reset,
  // although the inputs stay high for five cycles.
  const std::vector<std::pair<ParId, std::int32_t>> expected = {{ParId::AutomatSetSignal, 0b101},
                                                                {ParId::AutomatResetSignal, 0b010}};
  EXPECT_EQ(signals, expected);

  // Lowered for a cycle first, so that signal 4 is the only one with new edges and the error is
  // due to its contradiction.
  command.SetSignal1 = command.SetSignal3 = command.ResetSignal2 = false;
  run_cycles();
  command.SetSignal4 = command.ResetSignal4 = true;
  ASSERT_TRUE(run_until([&] { return command.Error; }));
  EXPECT_EQ(command.ErrorID, ErrorCode::MultipleCommands);
}

TEST_F(AutCommand, TheLockIsWrittenAtEachEdge) {
  start_master();
  trigger(command);
  ASSERT_TRUE(run_until([&] { return command.Valid; }));
  command.ParLockValue = 1;
  command.ParLock = true;
  ASSERT_TRUE(run_until([&] { return command.ParLockDone; }));
  EXPECT_EQ(read_par<std::uint8_t>(ParId::AutomatLock), 1);
  // ParLockDone has to fall before the second edge, or the next wait would end at once on the
  // result of the first write.
  command.ParLock = false;
  run_cycles();
  EXPECT_FALSE(command.ParLockDone);
  command.ParLockValue = 0;
  command.ParLock = true;
  ASSERT_TRUE(run_until([&] { return command.ParLockDone; }));
  EXPECT_EQ(read_par<std::uint8_t>(ParId::AutomatLock), 0);
}

}  // namespace
}  // namespace kvx10::mc

namespace kvx10::mc {
namespace {

/// The master on a drive of its own, whose position the slave's drive receives.
struct AutCommandOnTwoDrives : CamAutomatRig {
  // Registered by the constructor on software drive 2, with the same period setting as the rig's
  // axes so that positions compare unit for unit.
  KVX10AXIS_typ master{};
  AutCommandOnTwoDrives() {
    machine.add_axis("Master", master).on_software_drive(2).with_period(0, 1);
  }
};

TEST_F(AutCommandOnTwoDrives, TheSlaveFollowsAMasterOnAnotherDrive) {
  make_ready();
  make_ready(0, &master);
  // Takes the place of start_master(), which would move the virtual axis on the slave's own drive.
  auto& move =
      add(MC_MoveVelocity,
          {.Axis = &master, .Velocity = master_speed, .Acceleration = 1e6f, .Deceleration = 1e6f});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  EXPECT_EQ(execute(MC_QX_InitAutPar, {.Master = &master,
                                       .Slave = &axis,
                                       .StartPosition = 1000,
                                       .StartInterval = 4000,
                                       .MaxMasterVelocity = 1000}),
            Outcome::done());
  // A position from another drive reaches the slave through a receive channel, so the block has to
  // record that parameter as the master.
  EXPECT_EQ(slave().automat.global.master, ParId::ReceiveChannel1Position);
  EXPECT_EQ(execute(MC_QX_InitAutState, {.Master = &master,
                                         .Slave = &axis,
                                         .StateIndex = 1,
                                         .CamDataIndex = 0xFFFF,
                                         .MasterFactor = 1000,
                                         .SlaveFactor = 2000}),
            Outcome::done());
  EXPECT_EQ(execute(MC_QX_InitAutEvent, {.StateIndex = 0, .EventType = 10, .NextState = 1}),
            Outcome::done());
  EXPECT_EQ(execute(MC_QX_InitAutEvent, {.StateIndex = 1, .EventType = 12, .NextState = 0}),
            Outcome::done());
  auto& command = add(MC_QX_AutCommand, {.Deceleration = 1e5f});
  trigger(command);
  ASSERT_TRUE(run_until([&] { return command.Valid; }));
  command.Start = true;
  // Reads the monitor of this master, because run_master_to() watches the virtual axis. Beyond
  // 2000 state 1 is over and the slave should stand at 2000.
  ASSERT_TRUE(run_until([&] { return master.monitor.position >= 2100; }));
  EXPECT_FALSE(command.Error) << to_underlying(command.ErrorID);
  EXPECT_NEAR(slave_position(), 2000, 2);
  EXPECT_TRUE(command.Running);
}

}  // namespace
}  // namespace kvx10::mc
