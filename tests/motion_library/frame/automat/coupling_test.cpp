/*
 * Runs a coupling block against software drives and checks what the drive receives, what the
 * slave's object records and how the block ends. The base fixture builds blocks that couple `axis`
 * to a master with one two-state program, and the derived fixtures add a second drive or group the
 * halt tests. A typical test starts the master, couples, notes `writes.size()` and compares the
 * writes made after that mark. The expected positions follow from the program: the slave stands
 * until the master reaches 1000, then travels 2 per master unit for 1000 units, and the cycle
 * begins again at 5000.
 */
#include <limits>

#include <gmock/gmock.h>

#include "motion_library/frame/automat/automat_rig.hpp"

namespace kvx10::mc {
namespace {

using test::DriveWrite;
using test::Outcome;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

struct CouplingEngine : AutomatRig {
  // Each call adds a block of its own, so a test can hold several on the same slave. Without an
  // argument the virtual axis is the master.
  CouplingBlock_typ& coupling(KVX10AXIS_typ* master = nullptr) {
    return add(CouplingBlock, {.Master = master != nullptr ? master : &virtual_axis,
                               .Slave = &axis,
                               .program = two_states});
  }

  /// Starts it and runs until it is coupled.
  void couple(CouplingBlock_typ& block) {
    trigger(block);
    // Error and CommandAborted end the wait too, so a failed start shows its outcome at once. The
    // asserts leave only this helper: the calling test goes on after a failure.
    ASSERT_TRUE(run_until([&] { return block.Active || block.Error || block.CommandAborted; }));
    ASSERT_TRUE(block.Active) << Outcome::of(block);
  }

  McObj& slave() { return object(axis); }
};

TEST_F(CouplingEngine, TheBlockOwnsTheSlaveOnceTheDriveHasItsProgram) {
  start_master();
  auto& block = coupling();
  trigger(block);
  // A claim is recorded in two steps: `pending_state` and `last` change with the start, while
  // `state` keeps its old value until the block becomes Active.
  EXPECT_EQ(slave().pending_state, McAxisState::CamCoupled);
  EXPECT_EQ(slave().last.fb, FbId::CamIn);
  EXPECT_EQ(slave().state, McAxisState::StandStill) << "not before the drive has the program";
  ASSERT_TRUE(run_until([&] { return block.Active; }));
  EXPECT_EQ(slave().state, McAxisState::CamCoupled);
  EXPECT_EQ(slave().owner.fb, FbId::CamIn);
  EXPECT_EQ(slave().automat_owner, FbId::CamIn);
  EXPECT_EQ(slave().coupling_master.axis, &object(virtual_axis));
  EXPECT_EQ(slave().coupling_master.last_written, ParId::VirtualPosition);
  run_master_to(1500);
  // The master is 500 past its start at 1000, and 500 * 2 = 1000.
  EXPECT_NEAR(slave_position(), 1000, 4);
  EXPECT_TRUE(run_until([&] { return block.ActualState == 1; }));

  auto& move = add(MC_MoveAbsolute,
                   {.Position = 0, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000});
  trigger(move);
  EXPECT_EQ(await(block), Outcome::aborted());
}

TEST_F(CouplingEngine, AStartThatTheCoupledSlaveRefusesLeavesTheRunningCouplingsMaster) {
  start_master();
  couple(coupling());
  // A copy, since the record after the refused start must be compared with its values from before,
  // not with itself.
  const CouplingMaster before = slave().coupling_master;
  auto& second =
      add(CouplingBlock, {.Slave = &axis, .MasterParID = ParId{584}, .program = two_states});
  EXPECT_EQ(execute(second), Outcome::failed(ErrorCode::MovementNotAllowed));
  EXPECT_EQ(slave().coupling_master.axis, before.axis);
  EXPECT_EQ(slave().coupling_master.given, before.given);
  EXPECT_EQ(slave().coupling_master.last_written, before.last_written);
}

TEST_F(CouplingEngine, AStartPositionThatIsNoNumberOrDoesNotFitIsRefusedBeforeAnythingIsSent) {
  start_master();
  // NaN has no drive position, and 3e9 lies above the int32 maximum of 2147483647. A refusal
  // leaves `last` unclaimed, so the second round can make the same check on the same slave.
  for (const float start : {std::numeric_limits<float>::quiet_NaN(), 3e9f}) {
    SCOPED_TRACE(start);
    auto& block = coupling();
    block.StartPosition = start;
    const std::size_t from = writes.size();
    EXPECT_EQ(execute(block), Outcome::failed(ErrorCode::InvalidInput));
    EXPECT_THAT(writes_since(from), testing::IsEmpty());
    EXPECT_NE(slave().last.fb, FbId::CamIn) << "the slave is not claimed";
  }
}

TEST_F(CouplingEngine, AStopBeforeTheProgramRunsLeavesTheAutomatToBeResetFirst) {
  start_master();
  auto& stop = add(MC_Stop, {.Deceleration = 1000});
  auto& block = coupling();
  // The hook raises the stop once the block has sent its list, so the stop meets a slave that is
  // claimed but not yet coupled.
  block.after_send = [&] { stop.Execute = true; };
  trigger(block);
  EXPECT_EQ(await(block), Outcome::aborted());
  // This marker differs from the block's own id, which is what makes the next program begin with a
  // reset instead of building on settings that the drive may not have taken.
  EXPECT_EQ(slave().automat_owner, FbId::ResetAutPar);
  ASSERT_EQ(await(stop), Outcome::done());

  // MC_Stop holds an axis in Stopping while its Execute is set, so it has to let go before the
  // slave can be claimed again. The hook goes too, or the next send would raise the stop once
  // more.
  stop.Execute = false;
  block.after_send = nullptr;
  const std::size_t from = writes.size();
  couple(block);
  EXPECT_THAT(writes_since(from), Contains(DriveWrite{ParId::AutomatReset, 255}));
}

TEST_F(CouplingEngine, ARefusedLockedChangeReleasesTheLockBeforeItFails) {
  start_master();
  auto& block = coupling();
  block.change = [](AutomatWriter& change) {
    change.online_lock(AutLock::UntilTransition);
    // The drive refuses a master factor of 0, and it does so between the entry that takes the lock
    // and the one that opens it.
    change.state(1, AxisPar::AutomatMasterFactor, 0);
    change.online_lock(AutLock::Open);
  };
  couple(block);
  const std::size_t from = writes.size();
  block.Update = true;
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(axis.message.current.number, ErrorCode{54});
  // The write of 0 to the lock must still reach the drive after the refused factor. Without it the
  // lock would stay at 1.
  EXPECT_THAT(
      writes_since(from),
      ElementsAre(DriveWrite{ParId::AutomatLock, 1}, DriveWrite{ParId::AutomatStateIndex, 1},
                  DriveWrite{ParId::AutomatMasterFactor, 0}, DriveWrite{ParId::AutomatLock, 0}));
  EXPECT_EQ(read_par<std::uint8_t>(ParId::AutomatLock), 0);
  // The failed change moved `last` on but left `owner` with the coupling's command, so the slave
  // stays coupled.
  EXPECT_EQ(slave().last.number, slave().owner.number + 1) << "the change had a command of its own";
  // State 1 begins again at 5000, which is where a pending set would take over. A travel of 500 *
  // 2 = 1000 from there shows the old factors.
  run_master_to(5000);
  const std::int32_t at_start = slave_position();
  run_master_to(5500);
  EXPECT_NEAR(slave_position() - at_start, 1000, 4) << "the drive kept the factors";
}

TEST_F(CouplingEngine, AnAcceptedChangeOwnsTheSlaveUnderItsNewCommand) {
  start_master();
  auto& block = coupling();
  block.change = [](AutomatWriter& change) {
    change.online_lock(AutLock::UntilTransition);
    change.state(1, AxisPar::AutomatSlaveFactor, 4000);
    change.online_lock(AutLock::Open);
  };
  couple(block);
  const std::uint8_t before = slave().owner.number;
  block.Update = true;
  // Active is still set from the first start and says nothing about the change, so the wait looks
  // for a new owner number. Error ends it if the change is refused.
  ASSERT_TRUE(run_until([&] { return slave().owner.number != before || block.Error; }));
  EXPECT_TRUE(block.Active);
  EXPECT_EQ(slave().owner, slave().last);
  EXPECT_EQ(slave().automat.states[1].slave_factor, 4000);
  run_master_to(5000);
  const std::int32_t at_start = slave_position();
  run_master_to(5500);
  // With the slave factor 4000 the slave travels 4 per master unit, 500 * 4 = 2000, where the old
  // factor would give 1000.
  EXPECT_NEAR(slave_position() - at_start, 2000, 6) << "the pending set took over at the start";
}

struct CouplingAcrossDrives : CouplingEngine {
  KVX10AXIS_typ remote{};

  CouplingAcrossDrives() {
    machine.add_axis("Remote", remote).on_software_drive(2).with_period(0, 1);
  }
};

TEST_F(CouplingAcrossDrives, AMasterOnAnotherDriveComesThroughAReceiveEntry) {
  make_ready();
  make_ready(0, &remote);
  auto& move =
      add(MC_MoveVelocity,
          {.Axis = &remote, .Velocity = master_speed, .Acceleration = 1e6f, .Deceleration = 1e6f});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  const std::size_t from = writes.size();
  couple(coupling(&remote));
  // The drive is told to follow parameter 542 here. In the next test the given 584 is written as
  // it stands, and receive entry 0 stays unused.
  EXPECT_THAT(writes_since(from), Contains(DriveWrite{ParId::AutomatMaster, 542}));
  ASSERT_TRUE(run_until([&] { return remote.monitor.position >= 1500; }));
  EXPECT_NEAR(slave_position(), 1000, 6);
}

TEST_F(CouplingEngine, AMasterParIdOnTheSlavesDriveNeedsNoTransfer) {
  make_ready();
  object(axis);
  auto& block =
      add(CouplingBlock, {.Slave = &axis, .MasterParID = ParId{584}, .program = two_states});
  const std::size_t from = writes.size();
  couple(block);
  const auto sent = writes_since(from);
  EXPECT_THAT(sent, Contains(DriveWrite{ParId::AutomatMaster, 584}));
  EXPECT_EQ(slave().coupling_master.given, ParId{584});
  EXPECT_EQ(slave().channel->receive_entries[0].receiving, false);
}

struct StoppingTheCoupling : CouplingEngine {};

TEST_F(StoppingTheCoupling, ItClearsTheSignalsHaltsAndLeavesTheSlaveStanding) {
  start_master();
  auto& block = coupling();
  block.halt_as = FbId::GearIn;
  couple(block);
  run_master_to(1500);
  const std::size_t from = writes.size();
  block.Halt = true;
  EXPECT_EQ(await(block), Outcome::done());
  const float deceleration = axis.limits.maximum.positive_deceleration;
  // The matcher fixes number and order: the signals are cleared before the halt. The deceleration
  // is compared by its bits, because the write record holds every value as an int32.
  EXPECT_THAT(writes_since(from),
              ElementsAre(DriveWrite{ParId::AutomatResetSignal, 15},
                          DriveWrite{ParId::HaltWithDeceleration,
                                     std::bit_cast<std::int32_t>(deceleration)}));
  EXPECT_FALSE(axis.movement.state != MovementState::None);
  EXPECT_EQ(slave().state, McAxisState::StandStill);
}

TEST_F(StoppingTheCoupling, OtherBlocksSendTheHaltAlone) {
  start_master();
  auto& block = coupling();
  // `halt_as` decides whether the signal reset goes ahead of the halt: GearIn brings it, GearInPos
  // does not. The check below looks at the parameter alone, so a reset with any value would fail
  // it.
  block.halt_as = FbId::GearInPos;
  couple(block);
  const std::size_t from = writes.size();
  block.Halt = true;
  EXPECT_EQ(await(block), Outcome::done());
  EXPECT_THAT(writes_since(from),
              Not(Contains(testing::Field(&DriveWrite::par_id, ParId::AutomatResetSignal))));
}

TEST_F(StoppingTheCoupling, AStopThatCancelsTheHaltEndsItWithoutAnError) {
  start_master();
  auto& block = coupling();
  couple(block);
  run_master_to(1500);
  auto& stop = add(MC_Stop, {.Deceleration = 1000});
  const std::size_t from = writes.size();
  // Both inputs are set before the next cycle, so the stop finds the halt not yet sent.
  block.Halt = true;
  stop.Execute = true;
  EXPECT_EQ(await(block), Outcome::aborted()) << "without an error";
  EXPECT_THAT(writes_since(from),
              Not(Contains(testing::Field(&DriveWrite::par_id, ParId::HaltWithDeceleration))))
      << "the stop came first";
}

TEST_F(StoppingTheCoupling, ARefusedEntryFailsItOrIsReportedOnceTheSlaveStands) {
  const HaltEntry refused[] = {{ParId::AutomatCommand, 999}};
  for (const bool refusal_fails : {true, false}) {
    SCOPED_TRACE(refusal_fails);
    start_master();
    auto& block = coupling();
    block.halt_further = refused;
    block.halt_refusal_fails = refusal_fails;
    couple(block);
    run_master_to(1500);
    block.Halt = true;
    // The flag decides when the refused entry ends the block. If it fails the halt, the block ends
    // at once while the slave still ramps down; otherwise the block waits for standstill and then
    // reports a DriveError.
    EXPECT_EQ(await(block), Outcome::failed(refusal_fails ? ErrorCode::ParListTransferFailed
                                                          : ErrorCode::DriveError));
    EXPECT_EQ(axis.movement.state != MovementState::None, refusal_fails)
        << "the halt was taken before the refusal";
    // The first round leaves a moving slave and a failed block behind, so the second needs a fresh
    // start.
    restart();
  }
}

}  // namespace
}  // namespace kvx10::mc
