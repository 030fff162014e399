// Who writes an axis's state and owner when the begin-of-cycle hook cuts into a block, as it may on
// a controller that preempts. The host switches tasks only in platform calls, so the interleavings
// are made here by calling the hook between the steps of a block.

#include <optional>
#include <string>
#include <tuple>

#include "frame/cycle/axis_init.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

/// What makes the hook stop the axis with an error.
enum class Cause : std::uint8_t { LostPower, StoppedByDrive, LostDrive };

/// Where the hook's cycle falls in a block's taking over of the axis.
enum class Point : std::uint8_t { BeforeLock, AfterLock, AfterWrite, AfterUnlock };

struct Ownership : BareTest, testing::WithParamInterface<std::tuple<Cause, Point>> {
  KVX10AXIS_typ& app = drives[0].app;

  Ownership() {
    NcObj& object = drives[0].object;
    app.nc_object = &object;
    object.deployed = object.channel_present = true;
    app.network.initialised = 1;
    app.controller.on = 1;
    axis.powered = true;
    axis.set_state(McAxisState::StandStill);
    run_axis(axis);
  }

  void bring(Cause cause) {
    switch (cause) {
      case Cause::LostPower: app.controller.on = 0; break;
      case Cause::StoppedByDrive: app.movement.detail = MovementDetail::StoppedByDrive; break;
      case Cause::LostDrive: app.network.initialised = 0; break;
    }
  }

  /// One cycle of the hook, if it falls here. While a block holds the lock it writes nothing.
  void hook_if_at(Point here, bool locked) {
    if (here != std::get<Point>(GetParam())) return;
    const McAxisState state = axis.state;
    const Command owner = axis.owner;
    run_axis(axis);
    if (locked) {
      EXPECT_EQ(axis.state, state);
      EXPECT_EQ(axis.owner.fb, owner.fb);
      EXPECT_EQ(axis.owner.number, owner.number);
    }
  }
};

TEST_P(Ownership, TheHookNeverLosesAnErrorStopWhereverItCutsIntoABlock) {
  const auto [cause, point] = GetParam();
  ASSERT_EQ(axis.state, McAxisState::StandStill);
  bring(cause);

  std::optional<McObjLock> lock;
  hook_if_at(Point::BeforeLock, false);
  lock.emplace(axis);
  ASSERT_TRUE(*lock);
  hook_if_at(Point::AfterLock, true);
  const std::uint8_t command = announce_command(axis, FbId::MoveAbsolute);
  const bool owns =
      take_ownership(axis, {FbId::MoveAbsolute, command}, McAxisState::DiscreteMotion);
  hook_if_at(Point::AfterWrite, true);
  lock.reset();
  hook_if_at(Point::AfterUnlock, false);
  run_axis(axis);

  EXPECT_EQ(axis.state, McAxisState::ErrorStop);
  EXPECT_EQ(owns, point != Point::BeforeLock) << "a block that comes after the error is refused";
}

/// A task that ended while it held the lock, as a killed one does, never gives it back.
struct AbandonedLock : BareTest {
  KVX10AXIS_typ& app = drives[0].app;

  AbandonedLock() {
    NcObj& object = drives[0].object;
    app.nc_object = &object;
    object.deployed = object.channel_present = true;
    app.network.initialised = 1;
    app.controller.on = 1;
    axis.powered = true;
    axis.set_state(McAxisState::StandStill);
    run_axis(axis);
    EXPECT_TRUE(lockMcObj(axis));
  }

  void run_hook(unsigned cycles) {
    for (unsigned cycle = 0; cycle < cycles; ++cycle) run_axis(axis);
  }
};

TEST_F(AbandonedLock, IsKeptWhileTheDriveIsThere) {
  app.controller.on = 0;
  run_hook(3 * abandoned_lock_cycles);
  EXPECT_EQ(axis.state, McAxisState::StandStill) << "a block may still be amidst its write";
  EXPECT_FALSE(lockMcObj(axis));
}

TEST_F(AbandonedLock, IsGivenBackWhenTheDriveHasGoneAwayAndTheAxisStopsWithAnError) {
  app.network.initialised = 0;
  run_hook(abandoned_lock_cycles);
  EXPECT_EQ(axis.state, McAxisState::StandStill) << "not before it has been held so long";
  run_hook(1);
  EXPECT_EQ(axis.state, McAxisState::ErrorStop);
  EXPECT_TRUE(lockMcObj(axis)) << "the hook has given it back again";
}

TEST_F(AbandonedLock, CountsOnlyCyclesInARow) {
  run_hook(abandoned_lock_cycles - 1);
  unlockMcObj(axis);
  run_hook(1);
  ASSERT_TRUE(lockMcObj(axis));
  app.network.initialised = 0;
  run_hook(abandoned_lock_cycles - 1);
  EXPECT_EQ(axis.state, McAxisState::StandStill);
  EXPECT_FALSE(lockMcObj(axis));
}

std::string name_of(const testing::TestParamInfo<std::tuple<Cause, Point>>& info) {
  constexpr const char* causes[] = {"LostPower", "StoppedByDrive", "LostDrive"};
  constexpr const char* points[] = {"BeforeLock", "AfterLock", "AfterWrite", "AfterUnlock"};
  return std::string{causes[to_underlying(std::get<Cause>(info.param))]} +
         points[to_underlying(std::get<Point>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryCauseAndPoint, Ownership,
                         testing::Combine(testing::Values(Cause::LostPower, Cause::StoppedByDrive,
                                                          Cause::LostDrive),
                                          testing::Values(Point::BeforeLock, Point::AfterLock,
                                                          Point::AfterWrite, Point::AfterUnlock)),
                         name_of);

}  // namespace
}  // namespace kvx10::mc
