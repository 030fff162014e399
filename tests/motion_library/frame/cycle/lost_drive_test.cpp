// What becomes of a movement whose drive the controller loses for a while and finds again.

#include <gmock/gmock.h>

#include "frame/records/mc_list.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// Steps shared by the scenarios. They act on the emulated drive, so the tests call
// use_emulated_drive() first.
struct LostDriveRig : AxisRig {
  float drive_speed() { return drive().read<float>(ParId::SetSpeed); }

  // Only sets the fault and returns: the frames go missing in the cycles run afterwards, whereas
  // unplug_for() has run its time when it returns.
  void lose_frames(unsigned count) { drive().faults.lost_cyclic_frames = count; }

  // The controller goes on with its cycles while the drive is away, so the blocks and the axis
  // state react before the plug is back in.
  void unplug_for(host::Duration time) {
    drive().unplug();
    run_for(time);
    drive().plug_in();
  }
};

// One way to lose the drive. `inject` is a plain function pointer, so its lambdas must capture
// nothing; `name` ends up in the test's name, where GoogleTest wants it unique and alphanumeric.
struct Loss {
  const char* name;
  void (*inject)(LostDriveRig&);
};

struct LostDrive : LostDriveRig, testing::WithParamInterface<Loss> {};

TEST_P(LostDrive, AMovementThatRanOnIsStoppedAndTheAxisStaysInErrorStopUntilItStands) {
  use_emulated_drive();
  make_ready();
  auto& move = add(MC_MoveVelocity, {.Velocity = 50,
                                     .Acceleration = 500,
                                     .Deceleration = 500,
                                     .Direction = Direction::Positive,
                                     .Execute = true});
  // The drive has to be at speed before the loss, or no movement could run on.
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  GetParam().inject(*this);
  // After lose_frames() the loss is still to come, so it is awaited here rather than assumed.
  ASSERT_TRUE(run_until([&] { return axis.network.initialised == 0; }));
  EXPECT_TRUE(move.Error);
  ASSERT_TRUE(run_until([&] { return axis.network.initialised != 0; }, 60s));

  // Triggered but not awaited yet, so that the watcher below is in place before the reset's cycles
  // run.
  auto& reset = trigger(add(MC_Reset));
  // A latch, because a StandStill shown for a single cycle while the drive still turns would be
  // gone by the time of the final checks.
  bool moved_in_standstill = false;
  each_cycle([&] {
    moved_in_standstill |= axis.plcopen_state == PlcopenState::StandStill && drive_speed() != 0;
  });
  ASSERT_EQ(await(reset), Outcome::done());
  run_cycles();
  EXPECT_EQ(drive_speed(), 0);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
  EXPECT_FALSE(moved_in_standstill);
  // A complete move shows that the axis takes commands again, which the state alone would not
  // prove.
  EXPECT_EQ(execute(MC_MoveAbsolute,
                    {.Position = 0, .Velocity = 100, .Acceleration = 500, .Deceleration = 500}),
            Outcome::done());
}

INSTANTIATE_TEST_SUITE_P(
    Injections, LostDrive,
    testing::Values(Loss{"Unplugged", [](LostDriveRig& rig) { rig.unplug_for(100ms); }},
                    Loss{"FiveLostFrames", [](LostDriveRig& rig) { rig.lose_frames(5); }}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST_F(LostDriveRig, AVirtualAxisThatRanOnIsStoppedAsWell) {
  use_emulated_drive();
  use_virtual_axis();
  make_ready(0, &virtual_axis);
  auto& move = add(MC_MoveVelocity, {.Axis = &virtual_axis,
                                     .Velocity = 50,
                                     .Acceleration = 500,
                                     .Deceleration = 500,
                                     .Direction = Direction::Positive,
                                     .Execute = true});
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  unplug_for(100ms);
  ASSERT_TRUE(run_until([&] { return virtual_axis.network.initialised != 0; }, 60s));
  // Being unplugged has not stopped the movement by itself, so the zero speed expected below is
  // reached only after this point.
  ASSERT_NE(drive().read<float>(ParId::VirtualSpeed), 0) << "it has run on";

  bool moved_in_standstill = false;
  each_cycle([&] {
    moved_in_standstill |= virtual_axis.plcopen_state == PlcopenState::StandStill &&
                           drive().read<float>(ParId::VirtualSpeed) != 0;
  });
  ASSERT_EQ(execute(MC_Reset, {.Axis = &virtual_axis}), Outcome::done());
  run_cycles();
  EXPECT_EQ(drive().read<float>(ParId::VirtualSpeed), 0);
  EXPECT_EQ(virtual_axis.plcopen_state, PlcopenState::StandStill);
  EXPECT_FALSE(moved_in_standstill);
}

// The drive's errors acknowledged by a block of their own: the axis's start runs through while the
// stop of the movement that ran on lasts, and the axis, followed as usual again, still has to see
// that stop to its end.
TEST_F(LostDriveRig, AStopThatOutlastsTheAxisStartHoldsTheResetUntilTheAxisStands) {
  use_emulated_drive();
  make_ready();
  auto& move = add(MC_MoveVelocity, {.Velocity = 3000,
                                     .Acceleration = 30000,
                                     .Deceleration = 30000,
                                     .Direction = Direction::Positive,
                                     .Execute = true});
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  lose_frames(5);
  ASSERT_TRUE(run_until([&] { return axis.network.initialised == 0; }));
  auto& errors =
      add(MC_QX_ReadAxisError, {.Mode = ReadErrorMode::NoTextAcknowledgeAll, .Enable = true});
  // Acknowledge copies ErrorRecordAvailable in each cycle: it rises with a record and falls once
  // none is reported. MC_Reset stays out of it until the axis has started.
  each_cycle([&] { errors.Acknowledge = errors.ErrorRecordAvailable; });
  const mc::McObj& object = *axis.nc_object->mc_obj;
  ASSERT_TRUE(run_until([&] { return object.init.state == mc::InitState::Tracking; }, 60s));
  // Without this the test could pass on a drive that already stands, and the check on Done below
  // would prove nothing.
  ASSERT_NE(drive_speed(), 0) << "the stop still runs";

  auto& reset = trigger(add(MC_Reset));
  bool done_while_moving = false;
  // Done and the speed are compared within the same cycle; looking at the speed after await()
  // could miss a Done that came a few cycles early.
  each_cycle([&] { done_while_moving |= reset.Done && drive_speed() != 0; });
  ASSERT_EQ(await(reset), Outcome::done());
  run_cycles();
  EXPECT_FALSE(done_while_moving);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
}

struct LostDriveOnItsOwn : LostDriveRig {};

/// The drive's life-sign monitor of the frames to it is off unless the application sets it.
TEST_F(LostDriveOnItsOwn, ADriveThatWatchesItsFramesStopsWhileItIsUnplugged) {
  use_emulated_drive();
  make_ready();
  write_par(ParId::ToDriveLifeSignTime, std::int32_t{10'000});
  auto& move = add(MC_MoveVelocity, {.Velocity = 50,
                                     .Acceleration = 500,
                                     .Deceleration = 500,
                                     .Direction = Direction::Positive,
                                     .Execute = true});
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  // A monitor that tripped on normal traffic would stop the drive here, and the stop after
  // unplugging would then say nothing about lost frames.
  run_for(1s);
  EXPECT_NE(drive_speed(), 0) << "frames come in every cycle";

  drive().unplug();
  // The plug stays out until the speed is zero, so no command from the controller can have caused
  // the stop. unplug_for() would not do, as it plugs in again after a fixed time.
  EXPECT_TRUE(run_until([&] { return drive_speed() == 0; }, 2s));
  drive().plug_in();
  ASSERT_TRUE(run_until([&] { return axis.network.initialised != 0; }, 60s));
  EXPECT_EQ(execute(MC_Reset), Outcome::done());
  run_cycles();
  EXPECT_EQ(axis.plcopen_state, PlcopenState::Disabled) << "its stop has switched it off";
}

}  // namespace
}  // namespace kvx10::test
