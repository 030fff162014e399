// Movements that the software drive starts on an event, set up through the library.

#include <gmock/gmock.h>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// Arms event-driven moves through the library and fires them by changing a user parameter of the
// software drive. SetUp() leaves a cyclic write running that carries event_value to the drive, so
// a test triggers a move just by calling pulse(). The tests follow one order: start the block,
// wait for EventArmed, pulse, then check position, speed and block outputs. Further tests cover a
// second block taking over the event start and inputs that are refused before anything is armed.
struct EventMove : AxisRig {
  std::int32_t event_value = 0;  ///< Sent to ParID 584 in every cycle.

  // The setup is here and not in a constructor because ASSERT_EQ returns from the function, which
  // a constructor does not allow. A fatal failure here also keeps the test body from running.
  void SetUp() override {
    make_ready();
    // The block is given the address of event_value and stays enabled, so a later assignment to
    // the member reaches the drive as soon as cycles run.
    auto& write = add(MC_QX_CyclicWrite, {.ParID = ParId::UserInteger1,
                                          .DataAddress = &event_value,
                                          .DataType = ParType::I4,
                                          .Enable = true});
    ASSERT_EQ(await(write), Outcome::done());
  }

  static constexpr EventInput on_user_variable{.EventSourceParID = ParId::UserInteger1};

  /// A pulse from 0 to 1 and back, long enough for the drive to see it.
  void pulse() {
    event_value = 1;
    run_for(20ms);
    // The function returns without running another cycle, so the drive has not yet seen the 0. Run
    // some cycles before the next pulse(), or there is no new rise from 0 to 1.
    event_value = 0;
  }
};

TEST_F(EventMove, AnAdditiveMoveInModeEveryEventMovesOnEachPulse) {
  auto& move = add(MC_QX_EventMoveAdditive, {.EventInput = on_user_variable,
                                             .Distance = 10,
                                             .Velocity = 100,
                                             .Acceleration = 1000,
                                             .Deceleration = 1000,
                                             .Mode = EventMoveMode::EveryEvent});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.EventArmed; }, 1s));
  // No pulse has come yet. The wait shows that arming alone does not move the axis.
  run_for(200ms);
  EXPECT_TRUE(move.Busy && move.EventArmed);
  EXPECT_EQ(position(), 0);

  pulse();
  // The ramps take 100 / 1000 = 0.1 s and 5 units each, so the 10 units need about 0.2 s and the
  // limit of 2 s is generous.
  ASSERT_TRUE(run_until([&] { return move.Done; }, 2s));
  EXPECT_NEAR(position(), 10, 0.1);
  run_for(100ms);
  EXPECT_TRUE(move.EventArmed);
  pulse();
  // Done may still be set from the first move, so the position is part of the condition. With Done
  // alone the wait could end before the second move has begun.
  ASSERT_TRUE(run_until([&] { return position() >= 19.95 && move.Done; }, 2s));
  // Without a third pulse the axis has to stay at 20, and the block stays busy because this mode
  // does not end by itself.
  run_for(200ms);
  EXPECT_NEAR(position(), 20, 0.1);
  EXPECT_TRUE(move.Busy);
  EXPECT_EQ(move.ErrorID, ErrorCode::None);
}

TEST_F(EventMove, AnAbsoluteMoveInModeOnceEndsAtItsTarget) {
  auto& move = add(MC_QX_EventMoveAbsolute, {.EventInput = on_user_variable,
                                             .Position = 30,
                                             .Velocity = 100,
                                             .Acceleration = 1000,
                                             .Deceleration = 1000,
                                             .Mode = EventMoveMode::Once});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.EventArmed; }, 1s));
  pulse();
  // In this mode the block finishes with its one move. The 30 units take about 0.4 s: two ramps of
  // 0.1 s and 5 units each, and 20 units at full speed.
  EXPECT_EQ(await(move, 2s), Outcome::done());
  EXPECT_FALSE(move.Busy);
  EXPECT_NEAR(position(), 30, 0.1);
  // The axis state is checked two cycles later, as it may follow the block's Done with a delay.
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
}

TEST_F(EventMove, AVelocityMoveReachesItsSpeedAndIsTakenByAStop) {
  auto& move = add(MC_QX_EventMoveVelocity, {.EventInput = on_user_variable,
                                             .Velocity = 50,
                                             .Acceleration = 1000,
                                             .Deceleration = 1000,
                                             .Direction = Direction::Negative,
                                             .Mode = EventMoveMode::Once});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.EventArmed; }, 1s));
  pulse();
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }, 2s));
  // The sign comes from Direction, not from Velocity: 50 with Direction::Negative gives -50. A
  // negative Velocity is refused, as a later test shows.
  EXPECT_NEAR(speed(), -50, 0.5);
  EXPECT_EQ(execute(MC_Stop, {.Deceleration = 1000}), Outcome::done());
  EXPECT_EQ(Outcome::of(move), Outcome::aborted());
  EXPECT_FALSE(move.InVelocity);
}

TEST_F(EventMove, ASecondBlockUsesTheDriveFunctionBlocksOfTheFirst) {
  // Both blocks get copies of the same inputs. With equal values there is nothing to update in the
  // drive, which the check of the last write relies on.
  MC_QX_EventMoveAdditive_typ inputs{.EventInput = on_user_variable,
                                     .Distance = 5,
                                     .Velocity = 100,
                                     .Acceleration = 1000,
                                     .Deceleration = 1000,
                                     .Mode = EventMoveMode::EveryEvent};
  auto& first = add(MC_QX_EventMoveAdditive, inputs);
  trigger(first);
  ASSERT_TRUE(run_until([&] { return first.EventArmed; }, 1s));
  // From here on the list holds only what is sent once the first block has been armed.
  writes.clear();
  auto& second = add(MC_QX_EventMoveAdditive, inputs);
  trigger(second);
  ASSERT_TRUE(run_until([&] { return second.EventArmed; }, 1s));
  // The first block may have run before the second in the cycle that ended the wait, so it gets
  // one more in which to see that it was replaced.
  run_cycles();
  EXPECT_EQ(Outcome::of(first), Outcome::aborted());
  EXPECT_FALSE(first.EventArmed) << "the event start is the second block's now";
  // back() on an empty vector is undefined, so the test has to stop here if nothing was written.
  ASSERT_FALSE(writes.empty());
  // The instances exist and hold their values, so only the arming entry is sent.
  EXPECT_EQ(writes.back().par_id, ParId::EventStartMode);
  for (const DriveWrite& write : writes) EXPECT_NE(write.par_id, ParId::CreateFunctionBlock);
}

TEST_F(EventMove, RefusesWhatItCannotDo) {
  // The cases are an unknown mode, an unknown comparison, a position that is not a number and one
  // that is too large. 3e8 itself would fit a signed 32-bit integer, but at ten drive units to the
  // unit it would be 3e9, beyond the limit of 2147483647.
  const struct {
    MC_QX_EventMoveAbsolute_typ inputs;
    ErrorCode error;
  } cases[] = {
      {{.EventInput = on_user_variable, .Position = 1, .Mode = EventMoveMode{4}},
       ErrorCode::InvalidInput},
      {{.EventInput = {ParId::UserInteger1, EventCompare{2}},
        .Position = 1,
        .Mode = EventMoveMode::Once},
       ErrorCode::InvalidInput},
      {{.EventInput = on_user_variable,
        .Position = std::numeric_limits<float>::quiet_NaN(),
        .Mode = EventMoveMode::Once},
       ErrorCode::InvalidInput},
      {{.EventInput = on_user_variable, .Position = 3e8f, .Mode = EventMoveMode::Once},
       ErrorCode::InvalidInput},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(execute(MC_QX_EventMoveAbsolute, each.inputs), Outcome::failed(each.error));
  }
  EXPECT_EQ(execute(MC_QX_EventMoveVelocity, {.Velocity = -1, .Mode = EventMoveMode::Once}),
            Outcome::failed(ErrorCode::InvalidInput));
  // The velocity is valid here, so the mode is what gets refused: a velocity move does not take
  // EveryEvent, unlike the additive move above.
  EXPECT_EQ(execute(MC_QX_EventMoveVelocity, {.Velocity = 1, .Mode = EventMoveMode::EveryEvent}),
            Outcome::failed(ErrorCode::InvalidInput));
}

struct EventMoveInAPeriod : EventMove {
  // The period has to be described in the constructor, because the inherited SetUp() already
  // brings the axis up.
  EventMoveInAPeriod() { described.with_period(360 * units_factor, units_factor); }
};

TEST_F(EventMoveInAPeriod, AnAbsoluteTargetLiesInThePeriodUnlessItMayLieBeyond) {
  MC_QX_EventMoveAbsolute_typ inputs{.EventInput = on_user_variable,
                                     .Position = 360,
                                     .Velocity = 100,
                                     .Acceleration = 1000,
                                     .Deceleration = 1000,
                                     .Mode = EventMoveMode::Once};
  // The period runs from 0 up to but not including 360, so a target of exactly 360 is already
  // outside.
  EXPECT_EQ(execute(MC_QX_EventMoveAbsolute, inputs),
            Outcome::failed(ErrorCode::TargetOutsidePeriod));
  inputs.Direction = Direction::BeyondPeriod;
  auto& move = add(MC_QX_EventMoveAbsolute, inputs);
  trigger(move);
  // Arming is enough to show that the same target is now accepted. No pulse follows, so the axis
  // does not move.
  EXPECT_TRUE(run_until([&] { return move.EventArmed; }, 1s)) << to_underlying(move.ErrorID);
}

}  // namespace
}  // namespace kvx10::test
