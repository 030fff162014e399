/*
 * Exercises MC_QX_AutControl, which takes the whole program as one AutUserData block and then
 * starts, stops and restarts it. The fixture fills the data with the rig's two states; enable()
 * waits for Valid, and write_and_start() has the data written before it raises Start. InitAutData,
 * Start, Stop and Restart work on edges, while the signals and the lock value are followed as
 * levels. Tests change the data or the inputs between these steps and then check slave, outputs
 * and drive writes.
 */
#include "motion_library/cam_automat/cam_automat_rig.hpp"

namespace kvx10::mc {
namespace {

struct AutControl : CamAutomatRig {
  AutUserData data{};
  // The block holds the address of data, so a test can still change the program after this point,
  // up to the edge of InitAutData.
  MC_QX_AutControl_typ& control = add(MC_QX_AutControl, {.DataAddress = &data});

  AutControl() { two_states(data); }

  void enable() {
    trigger(control);
    ASSERT_TRUE(run_until([&] { return control.Valid; }));
  }

  void write_and_start() {
    enable();
    control.InitAutData = true;
    // Waits for either result, so that a refused program ends the wait at once and is reported
    // with its error code by the next line.
    ASSERT_TRUE(run_until([&] { return control.DataInitialized || control.Error; }));
    ASSERT_FALSE(control.Error) << to_underlying(control.ErrorID);
    // Start and InitAutData both stay high on return. A test that needs another edge of either has
    // to lower it first.
    control.Start = true;
    run_cycles(3);
  }
};

TEST_F(AutControl, WritesItsDataBlockAndStartsTheProgram) {
  start_master();
  write_and_start();
  EXPECT_FALSE(control.Error) << to_underlying(control.ErrorID);
  EXPECT_EQ(slave().automat_owner, FbId::AutControl);
  run_master_to(990);
  EXPECT_EQ(slave_position(), 0);
  run_master_to(1500);
  EXPECT_NEAR(slave_position(), 1000, 10);
  EXPECT_EQ(control.ActualStateIndex, 1);
  run_master_to(2100);
  EXPECT_EQ(slave_position(), 2000);
  EXPECT_EQ(control.ActualStateIndex, 0);
  EXPECT_TRUE(control.Valid);
  // DataInitialized follows its input: it falls in the cycle after InitAutData is taken away,
  // while the program goes on.
  control.InitAutData = false;
  run_cycles();
  EXPECT_FALSE(control.DataInitialized);
}

TEST_F(AutControl, AStopHaltsTheSlaveAndARestartCouplesItAgainWithoutAJump) {
  control.Deceleration = 1e5f;
  start_master();
  write_and_start();
  // Lowered before Stop is raised, so that the two commands are not present together.
  control.Start = false;
  run_master_to(1200);
  control.Stop = true;
  run_cycles(3);
  // The axis state is no use for this wait, since it stays AutomatRunning after the stop; the test
  // therefore asks whether the slave moves.
  ASSERT_TRUE(run_until([&] { return !slave().is_moving(); }));
  control.Stop = false;
  EXPECT_TRUE(control.Valid);
  EXPECT_FALSE(control.Running) << "the automat computes on without the slave";
  EXPECT_EQ(slave().state, McAxisState::AutomatRunning) << "until a movement takes the slave";
  const std::int32_t halted_at = slave_position();
  control.Restart = true;
  ASSERT_TRUE(run_until([&] { return control.Running; }));
  EXPECT_NEAR(slave_position(), halted_at, 20);
  run_master_to(5000);
  EXPECT_FALSE(control.Error) << to_underlying(control.ErrorID);
  // Stopped near 400 of the 2000 units, the slave still has most of state 1 ahead of it. More than
  // 1000 further units show that it really was coupled again and did not just report Running.
  EXPECT_GT(slave_position(), halted_at + 1000) << "the rest of the pass";
}

TEST_F(AutControl, EveryChangeOfTheLockValueIsWritten) {
  start_master();
  enable();
  // There is no separate command input here: changing the value is enough to have it written, and
  // going back to 0 counts as a change too.
  control.ParLockValue = 2;
  run_cycles(5);
  EXPECT_EQ(read_par<std::uint8_t>(ParId::AutomatLock), 2);
  control.ParLockValue = 0;
  run_cycles(5);
  EXPECT_EQ(read_par<std::uint8_t>(ParId::AutomatLock), 0);
}

TEST_F(AutControl, AProgramThatTheDriveRefusesLeavesTheMasterRecord) {
  start_master();
  // The drive does not know event type 15. The slot is the last thing changed in otherwise valid
  // data, so the refusal is due to it.
  data.States[1].Events[3] = {.Type = 15};
  enable();
  control.InitAutData = true;
  ASSERT_TRUE(run_until([&] { return control.DataInitialized || control.Error; }));
  EXPECT_EQ(control.ErrorID, ErrorCode::InvalidInput);
  // No master was recorded before, and the failed attempt must not leave one behind.
  EXPECT_EQ(slave().coupling_master.axis, nullptr);
}

TEST_F(AutControl, DisablingHaltsTheRunningSlaveWithItsDeceleration) {
  control.Deceleration = 1000;
  start_master();
  write_and_start();
  run_master_to(1200);
  const std::int32_t from = slave_position();
  // Taking Enable away while the slave runs at 1000 units/s brakes it with the block's own ramp:
  // 1000² / (2 · 1000) = 500 units.
  control.Enable = false;
  ASSERT_TRUE(run_until([&] { return slave().state == McAxisState::StandStill; }));
  run_cycles(10);
  EXPECT_NEAR(slave_position() - from, 500, 15);
  EXPECT_FALSE(control.Valid);
  EXPECT_FALSE(control.Busy);
}

TEST_F(AutControl, AHaltWithoutAUsableDecelerationTakesTheAxisLimit) {
  // A limit-set selector that names no set leaves the ramp 0, which the drive would not stop with.
  slave_object().parameters.limit_set = LimitSet{3};
  start_master();
  write_and_start();
  run_master_to(1200);
  control.Enable = false;
  ASSERT_TRUE(run_until([&] { return slave().state == McAxisState::StandStill; }));
  EXPECT_FALSE(control.Busy);
}

TEST_F(AutControl, TheDataAgainWhileTheProgramRunsLeaveOutWhatTheDriveRefusesThen) {
  // A spare state with a compensation and no limits of its own keeps those of the drive.
  AutUserState& spare = data.States[2];
  spare.CamDataIndex = 0xFFFF;
  spare.MasterFactor = spare.SlaveFactor = 1;
  spare.CompensationMode = 30;
  spare.CompMasterDistance = spare.CompSlaveDistance = 500;
  start_master();
  write_and_start();
  ASSERT_FALSE(control.Error) << to_underlying(control.ErrorID);
  // Inside state 1, so the second writing of the data meets a slave that is moving with the
  // automat.
  run_master_to(1200);
  control.InitAutData = false;
  run_cycles();
  control.InitAutData = true;
  ASSERT_TRUE(run_until([&] { return control.DataInitialized || control.Error; }));
  EXPECT_FALSE(control.Error) << to_underlying(control.ErrorID);
  EXPECT_EQ(slave().state, McAxisState::AutomatRunning);
  // The second pass runs from master 5000 to 6000 and adds another 2000 units, so 4000 shows that
  // rewriting the data disturbed neither pass.
  run_master_to(6100);
  EXPECT_EQ(slave_position(), 4000);
}

TEST_F(AutControl, ContradictingEdgesInOneCallAreRefused) {
  start_master();
  enable();
  control.InitAutData = control.Start = true;
  ASSERT_TRUE(run_until([&] { return control.Error; }));
  EXPECT_EQ(control.ErrorID, ErrorCode::MultipleCommands);
  // Disabling the block is what clears its error.
  control.Enable = false;
  run_cycles();
  EXPECT_FALSE(control.Error);
}

TEST_F(AutControl, AMasterThatIsNoAxisIsReportedAsTheAxisCheckFindsIt) {
  // Default-constructed and not added to the machine, so it has the type of an axis without being
  // one.
  KVX10AXIS_typ unknown{};
  data.Master = &unknown;
  start_master();
  enable();
  control.InitAutData = true;
  ASSERT_TRUE(run_until([&] { return control.Error; }));
  EXPECT_EQ(control.ErrorID, ErrorCode::AxisStructureInvalid);
}

TEST_F(AutControl, FollowsTheSignalLevels) {
  start_master();
  enable();
  const std::size_t from = writes.size();
  control.Signal2 = control.Signal3 = true;
  run_cycles(5);
  control.Signal2 = false;
  run_cycles(5);
  std::vector<std::int32_t> set, reset;
  for (std::size_t index = from; index < writes.size(); ++index) {
    if (writes[index].par_id == ParId::AutomatSetSignal) set.push_back(writes[index].value);
    if (writes[index].par_id == ParId::AutomatResetSignal) reset.push_back(writes[index].value);
  }
  // Signals 2 and 3 rise together and give one write of 0b110. When signal 2 falls, only its own
  // bit 0b010 is reset; signal 3 is still high and is not written again.
  EXPECT_EQ(set, std::vector<std::int32_t>{0b110});
  EXPECT_EQ(reset, std::vector<std::int32_t>{0b010});
  EXPECT_FALSE(control.Error);
}

}  // namespace
}  // namespace kvx10::mc
