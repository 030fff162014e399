/*
 * Tests the conditions a block must meet before it may work, the linking of two axes, the limit on
 * a deceleration and the state an axis takes from its movement. The functions are called directly
 * on bare axis records: a test writes into the drive's structure or the library's record, calls a
 * function and compares its answer. Calls within a test build on facts left by earlier ones, so
 * statements cannot be reordered freely.
 */
#include "frame/cycle/running_axis.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

struct BlockChecks : BareTest {
  KVX10AXIS_typ& app = drives[0].app;
};

// The faults stand together at the start, and each step clears the one just reported, so the next
// answer shows which check follows. `AwaitParameters` makes the block wait instead of fail.
// Setting `software_end_mode` to 1 gets past the missing homing although the axis is still not
// homed.
TEST_F(BlockChecks, ComeInTheirOrder) {
  CheckSingleRecord record{ready_to_move | Check::AxisUnchanged | Check::NotHoming |
                               Check::InputsUnchanged | Check::StillSending,
                           true, true, 1};
  const auto result = [&] { return CheckFunctSingle(axis, record); };
  axis.init = {InitState::SoftwareEndsFailed};
  app.movement.state = MovementState::Homing;

  EXPECT_EQ(error_of(result()), ErrorCode::AxisChanged);
  record.axis_changed = false;
  EXPECT_EQ(error_of(result()), ErrorCode::SwLimitInitFailed);
  axis.init = {InitState::AwaitParameters};
  EXPECT_TRUE(waits(result()));
  axis.init = {InitState::Running, true};
  EXPECT_EQ(error_of(result()), ErrorCode::ControllerOff);
  app.controller.on = 1;
  EXPECT_EQ(error_of(result()), ErrorCode::AxisNotHomed);
  axis.parameters.software_end_mode = 1;
  EXPECT_EQ(error_of(result()), ErrorCode::NotInThisState);
  app.movement.state = MovementState::Basis;
  EXPECT_EQ(error_of(result()), ErrorCode::InputChangedWhileEnabled);
  record.inputs_changed = false;
  EXPECT_EQ(error_of(result()), ErrorCode::CyclicPositionTransferAborted);
  channel.start_sending(1, {.sending = true});
  EXPECT_FALSE(result());
}

TEST_F(BlockChecks, AMasterOnCanSendsOnTheChannelsOfItsNetwork) {
  move_to_can();
  const auto sends = [&] {
    return !CheckFunctSingle(axis, {Check::StillSending, false, false, 1});
  };
  channel.start_sending(1, {.sending = true});
  EXPECT_FALSE(sends()) << "its own channels are not the network's";
  can_net.send_channels[1].sending = true;
  EXPECT_TRUE(sends());
  // The drive's own channel is now off and the network's still on, the reverse of the first case,
  // so the answer follows the network's flag alone.
  channel.stop_sending(1);
  EXPECT_TRUE(sends());
}

TEST_F(BlockChecks, AVirtualAxisNeedsNeitherPowerNorHoming) {
  app.identity.type = NcObjectType::VirtualAxis;
  axis.set_state(McAxisState::StandStill);
  EXPECT_FALSE(check(axis, ready_to_move | Check::SwitchedOff));
  EXPECT_EQ(error_of(check(axis, Check::RealAxis)), ErrorCode::NotForThisAxisType);
}

TEST_F(BlockChecks, TheSlaveStandsInForAMissingMaster) {
  CheckMultiRecord record{.checks = Check::AxisUnchanged | Check::StillSending,
                          .slave_input = &app};
  EXPECT_FALSE(CheckFunctMulti(axis, axis, record));
  // With no master input, the slave's input is compared with the master's axis: it names the first
  // drive, so the second axis as master counts as changed. Naming the second drive below satisfies
  // this check, and the one for sending fails instead.
  EXPECT_EQ(error_of(CheckFunctMulti(axes[1], axis, record)), ErrorCode::AxisChanged);
  record.master_input = &drives[1].app;
  EXPECT_EQ(error_of(CheckFunctMulti(axes[1], axis, record)),
            ErrorCode::CyclicPositionTransferAborted);
}

TEST_F(BlockChecks, AMasterOnCanReachesOnlyItsOwnNetwork) {
  move_to_can();
  drives[2].module.can_net = nullptr;
  channels[2].bind(drives[2].module);  // as the start binds a drive on POWERLINK
  EXPECT_TRUE(axesLinkable(axes[0], axes[1]));
  EXPECT_FALSE(axesLinkable(axes[0], axes[2]));
  EXPECT_TRUE(axesLinkable(axes[2], axes[0]));
}

TEST_F(BlockChecks, TheLimitSetReplacesAndCapsADeceleration) {
  app.limits.maximum = {.positive_deceleration = 100, .negative_deceleration = 200};
  app.basis.parameters = {.positive_deceleration = 10, .negative_deceleration = 20};
  axis.last_speed = -1;
  using enum LimitSet;
  constexpr auto real = NcObjectType::Axis, virtual_axis = NcObjectType::VirtualAxis;
  // With `None` the positive limits count although the axis last ran backwards; the other sets
  // take the negative ones. A real axis is capped at its maximum, a virtual one is not: under
  // `Basis` an unset value gives 20 for both, while 999 becomes 200 on the real axis and stays 999
  // on the virtual one.
  const struct {
    LimitSet set;
    NcObjectType type;
    float when_unset, when_huge;
  } cases[] = {{None, real, 100, 100},
               {None, virtual_axis, 10, 999},
               {Maximum, real, 200, 200},
               {Basis, real, 20, 200},
               {Basis, virtual_axis, 20, 999}};
  for (const auto& [set, type, when_unset, when_huge] : cases) {
    axis.parameters.limit_set = set;
    app.identity.type = type;
    EXPECT_EQ(CopyDecelLimit(axis, 0), when_unset);
    EXPECT_EQ(CopyDecelLimit(axis, 50), 50);
    EXPECT_EQ(CopyDecelLimit(axis, 999), when_huge);
  }
}

struct AxisState : BlockChecks {};

TEST_F(AxisState, FollowsAToolThatMovesTheAxis) {
  using enum McAxisState;
  using State = MovementState;
  using Detail = MovementDetail;
  // Each case starts `Geared`. A stop command under `MoveVelocity` changes the state and takes the
  // command from its owner; the same stop under `Stop` changes neither. With no movement, an axis
  // without an owner stands still, while one owned by `GearIn` stays geared.
  const struct {
    Movement movement;
    FbId owner;
    McAxisState state;
    bool aborts;
  } cases[] = {
      {{State::Stop, Detail::StopCommand}, FbId::MoveVelocity, Stopping, true},
      {{State::Stop, Detail::StopCommand}, FbId::Stop, Geared, false},
      {{State::Basis, Detail::Absolute}, FbId::MoveVelocity, DiscreteMotion, true},
      {{State::Basis, Detail::Halt}, FbId::GearIn, Halting, true},
      {{State::Basis, Detail::NegativeTriggerStop}, FbId::None, ContinuousMotion, false},
      {{State::None}, FbId::None, StandStill, false},
      {{State::None}, FbId::GearIn, Geared, false},
      {{State::Homing}, FbId::None, Homing, false},
      {{State::ByDrive}, FbId::None, OtherMotion, false},
      {{State::ByDrive}, FbId::EventMoveAdditive, Geared, false},
  };
  app.controller.on = 1;
  for (const auto& [movement, owner, state, aborts] : cases) {
    axis.set_state(Geared);
    axis.owner = {owner, 5};
    app.movement = movement;
    setAxisState(axis);
    EXPECT_EQ(axis.state, state);
    EXPECT_EQ((axis.owner != Command{owner, 5}), aborts);
  }
  app.controller.on = 0;
  setAxisState(axis);
  EXPECT_EQ(axis.state, Disabled);
  app.setup.mode = SetupMode::MotorPhasing;
  setAxisState(axis);
  EXPECT_EQ(axis.state, Setup);
}

TEST_F(AxisState, OfAnOrphanedMovementEndsWithIt) {
  using enum McAxisState;
  for (const McAxisState orphaned : {DiscreteMotion, DiscreteEventMove, CamApproach, CamCoupled}) {
    axis.set_state(orphaned);
    axis.owner.fb = FbId::CamIn;
    app.movement.state = MovementState::ByDrive;
    setAxisStateAfterUpdateError(axis);
    EXPECT_TRUE(axis.update_error);
    // Compares by the order of the enumerators: the states of a moving axis must stay above
    // `StandStill` in `McAxisState`.
    EXPECT_GT(axis.state, StandStill);

    app.movement.state = MovementState::None;
    setAxisStateAfterUpdateError(axis);
    EXPECT_FALSE(axis.update_error);
    EXPECT_EQ(axis.state, StandStill);
  }
}

}  // namespace
}  // namespace kvx10::mc
