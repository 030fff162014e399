// Jogging by buttons, through the library, the NC manager and the software drive.

#include <gmock/gmock.h>

#include "frame/locks.hpp"
#include "frame/records/mc_list.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// Adds to the rig the set-up shared by the tests of the window jog. Tests that add their own jog
// block don't call `window`, so `status` stays null there and must not be read.
struct Jog : AxisRig {
  MC_ReadStatus_typ* status = nullptr;

  // Makes the axis ready and returns a jog that is enabled and active but at rest, as neither
  // button is set yet. The caller then drives the buttons through the returned reference.
  MC_QX_JogLimitPosition_typ& window(float first, float last) {
    make_ready();
    // Added ahead of the jog, so in each cycle it shows the state that the jog left in the cycle
    // before. Tests that compare the two need a further cycle.
    status = &add(MC_ReadStatus, {.Enable = true});
    auto& jog = add(MC_QX_JogLimitPosition, {.Velocity = 10,
                                             .Acceleration = 100,
                                             .Deceleration = 100,
                                             .FirstPosition = first,
                                             .LastPosition = last,
                                             .Enable = true});
    // An EXPECT, because the fatal assertions of GoogleTest return without a value and so can't
    // stand in a function that returns a reference.
    EXPECT_TRUE(run_until([&] { return jog.Active; }));
    return jog;
  }
};

TEST_F(Jog, HoldingTheButtonPositionsToTheEndOfTheWindow) {
  auto& jog = window(0, 20);
  jog.JogPositive = true;
  ASSERT_TRUE(run_until([&] { return jog.Jogging; }));
  run_cycles();  // The status block is called before the jog.
  EXPECT_TRUE(status->DiscreteMotion);
  // From 0 to 20 at 10 units/s with ramps of 100 units/s² takes about 2.1 s: 0.1 s for each ramp
  // and 1.9 s between them. The limit of 5 s leaves room.
  ASSERT_TRUE(run_until([&] { return jog.LimitReached; }, 5s));
  EXPECT_EQ(position(), 20);
  EXPECT_FALSE(jog.Jogging);
  // With the button still held at the end of the window the movement is over, but the enabled
  // block stays busy.
  EXPECT_TRUE(jog.Busy);
  run_cycles();
  EXPECT_TRUE(status->StandStill);

  // Letting go takes back LimitReached and nothing else: the block stays active, so the next jog
  // needs no new Enable.
  jog.JogPositive = false;
  run_cycles(2);
  EXPECT_FALSE(jog.LimitReached);
  EXPECT_TRUE(jog.Active);
  EXPECT_EQ(jog.ErrorID, ErrorCode::None);
}

TEST_F(Jog, LettingGoHaltsTheAxisShortOfTheEnd) {
  auto& jog = window(0, 20);
  jog.JogPositive = true;
  // Let go at half of the window. Braking from 10 units/s at 100 units/s² takes 10² / (2 · 100) =
  // 0.5 units, so the axis rests near 10.5, clearly between the two bounds checked below.
  ASSERT_TRUE(run_until([&] { return position() >= 10; }, 5s));
  jog.JogPositive = false;
  ASSERT_TRUE(run_until([&] { return !jog.Jogging; }, 5s));
  run_cycles(2);
  EXPECT_GT(position(), 10);
  EXPECT_LT(position(), 20);
  EXPECT_EQ(speed(), 0);
  EXPECT_FALSE(jog.LimitReached);
  EXPECT_TRUE(status->StandStill);
  EXPECT_EQ(jog.ErrorID, ErrorCode::None);
}

TEST_F(Jog, BeyondTheWindowOnlyTheWayBackIsOpenAndLeadsToItsFarEnd) {
  // The axis stands at 0, above the window from -10 to -5. A positive jog would lead further away
  // from it and fails without any movement.
  auto& jog = window(-10, -5);
  jog.JogPositive = true;
  ASSERT_TRUE(run_until([&] { return jog.Error; }));
  EXPECT_EQ(jog.ErrorID, ErrorCode::InvalidInput);
  EXPECT_EQ(position(), 0);

  // The block must be called once with Enable off. Without this cycle it would see Enable on
  // throughout, and the error would not be left.
  jog.JogPositive = jog.Enable = false;
  run_cycles();
  jog.Enable = jog.JogNegative = true;
  ASSERT_TRUE(run_until([&] { return jog.LimitReached; }, 5s));
  // The jog enters the window at -5 and goes on to -10, the end that lies in its direction.
  EXPECT_EQ(position(), -10);
}

TEST_F(Jog, AWindowThatIsEmptyOrNotANumberIsRefused) {
  make_ready();
  // In turn: no width, ends in reverse order, NaN at either end, and 3e8 units, which are 3e9
  // drive units and exceed the 2147483647 of a signed 32-bit position.
  const std::pair<float, float> windows[] = {{5, 5}, {6, 5}, {0, NAN}, {NAN, 5}, {0, 3e8F}};
  for (const auto& [first, last] : windows) {
    // Each pair gets a block of its own, so no error of an earlier pair can pass for the refusal.
    // No button is set: Enable alone brings the check about.
    auto& jog = add(MC_QX_JogLimitPosition,
                    {.Velocity = 10, .FirstPosition = first, .LastPosition = last, .Enable = true});
    run_cycles(2);
    EXPECT_EQ(Outcome::of(jog), Outcome::failed(ErrorCode::InvalidInput)) << first << " " << last;
  }
}

TEST_F(Jog, ASpeedJogFollowsTheButtonsAndTheSpeedInput) {
  make_ready();
  auto& jog = add(MC_QX_JogVelocity,
                  {.Velocity = 10, .Acceleration = 100, .Deceleration = 100, .Enable = true});
  ASSERT_TRUE(run_until([&] { return jog.Active; }));
  jog.JogNegative = true;
  ASSERT_TRUE(run_until([&] { return speed() == -10; }));
  EXPECT_TRUE(jog.Jogging);

  // The button stays down while the input changes, so the new speed has to be taken without a new
  // edge.
  jog.Velocity = 20;
  ASSERT_TRUE(run_until([&] { return speed() == -20; })) << "without stopping on the way";

  jog.JogNegative = false;
  // From 20 units/s the ramp of 100 units/s² needs 0.2 s to rest. Below 10 units/s about half of
  // that is left, so the next press falls into the braking.
  ASSERT_TRUE(run_until([&] { return speed() > -10; }));
  jog.JogNegative = true;  // Before the axis has come to rest.
  EXPECT_TRUE(run_until([&] { return speed() == -20; }));

  jog.JogNegative = false;
  ASSERT_TRUE(run_until([&] { return !jog.Jogging; }));
  EXPECT_EQ(speed(), 0);
  jog.Enable = false;
  run_cycles(2);
  // Switching the block off is neither an error nor an abort.
  EXPECT_EQ(Outcome::of(jog), Outcome::none());
  EXPECT_FALSE(jog.Busy);
}

// A block that holds the axis's lock may be amidst a check of the state and its write: the halted
// jog brings the axis to rest only once the lock is free again.
TEST_F(Jog, AfterItsHaltTheAxisComesToRestOnlyUnderTheAxisLock) {
  make_ready();
  auto& jog = add(MC_QX_JogVelocity, {.Velocity = 10,
                                      .Acceleration = 100,
                                      .Deceleration = 100,
                                      .Enable = true,
                                      .JogPositive = true});
  ASSERT_TRUE(run_until([&] { return jog.Jogging; }));
  constexpr std::uint8_t halting = 7;
  jog.JogPositive = false;
  // The test waits for the block's halting state before it takes the lock, so that the lock meets
  // the end of the halt and not its start.
  ASSERT_TRUE(run_until([&] { return jog.State == halting; }));

  mc::McObj& object = *axis.nc_object->mc_obj;
  // The test holds the lock in place of another block. While it does, the drive's movement may
  // end, but the state of the axis must not change.
  ASSERT_TRUE(mc::lockMcObj(object));
  ASSERT_TRUE(run_until([&] { return axis.movement.state == MovementState::None; }));
  // The movement is over by now. The further cycles show that the jog keeps waiting for the lock
  // rather than giving up or writing without it.
  run_cycles(3);
  EXPECT_TRUE(jog.Jogging);
  EXPECT_EQ(object.state, McAxisState::ContinuousMotion);

  mc::unlockMcObj(object);
  ASSERT_TRUE(run_until([&] { return !jog.Jogging; }));
  // The state is kept in two places, the object and the NC object, and both must show the
  // standstill once Jogging has fallen.
  EXPECT_EQ(object.state, McAxisState::StandStill);
  EXPECT_EQ(axis.nc_object->axis_state, McAxisState::StandStill);
  EXPECT_TRUE(jog.Active);
  EXPECT_EQ(jog.ErrorID, ErrorCode::None);
}

TEST_F(Jog, AStopTakesTheAxisFromTheJog) {
  make_ready();
  auto& jog = add(MC_QX_JogVelocity, {.Velocity = 10,
                                      .Acceleration = 100,
                                      .Deceleration = 100,
                                      .Enable = true,
                                      .JogPositive = true});
  ASSERT_TRUE(run_until([&] { return jog.Jogging; }));
  EXPECT_EQ(execute(MC_Stop, {.Deceleration = 100}), Outcome::done());
  // Enable and JogPositive are still set here, yet the jog reports the abort.
  EXPECT_EQ(Outcome::of(jog), Outcome::aborted());
  EXPECT_FALSE(jog.Jogging);
}

}  // namespace
}  // namespace kvx10::test
