// Cyclic set values on the software drive, sent by the library in every cycle.

#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

struct CyclicMove : AxisRig {
  static constexpr std::int32_t period_units = 360;

  // The period is described in drive units together with the factor that leads back to units,
  // which makes it 360 units for the blocks.
  CyclicMove() { described.with_period(period_units * units_factor, units_factor); }

  /// [units] The whole and the fraction of a set position.
  static std::pair<std::int32_t, float> split(double position) {
    // Rounds down and not towards zero, so the fraction is never negative: 300.25 gives 300 and
    // 0.25, and -0.25 would give -1 and 0.75.
    const double whole = std::floor(position);
    return {static_cast<std::int32_t>(whole), static_cast<float>(position - whole)};
  }
};

TEST_F(CyclicMove, APositionFollowsItsSetValueOverTheEndOfThePeriod) {
  make_ready(300);
  double set_position = 300;
  int steps = 0;  // Of 0.1 units, one a cycle, up to 1000.
  MC_QX_MoveCyclicPosition_typ* move = nullptr;
  each_cycle([&] {
    // The callback is in place before the block exists, hence the check for null. Counting starts
    // only with Active, so no step is lost while the move starts up.
    if (move == nullptr || !move->Active || steps == 1000) return;
    ++steps;
    // Worked out anew from the step count, so rounding errors don't add up. Near step 600 the
    // value passes 360 and starts again at 0; after 1000 steps it is 400 - 360 = 40.
    set_position = std::fmod(300 + 0.1 * steps, period_units);
    std::tie(move->CyclicPositionWhole, move->CyclicPositionFraction) = split(set_position);
  });
  move = &add(MC_QX_MoveCyclicPosition, {.CyclicPositionWhole = 300,
                                         .Velocity = 1000,
                                         .Acceleration = 100000,
                                         .Deceleration = 100000,
                                         .Enable = true});
  ASSERT_TRUE(run_until([&] { return move->Active; }, 1s)) << to_underlying(move->ErrorID);
  EXPECT_NE(move->SetValueParID, ParId::None);
  const std::int32_t start = axis.monitor.position;
  std::int32_t lowest_step = 1;
  std::int32_t previous = start;
  for (int cycle = 0; cycle < 1000; ++cycle) {
    run_cycles();
    // Starting from 1 does no harm, since only a step below 0 matters. An axis that took the jump
    // from 360 to 0 literally would show a large negative one here.
    lowest_step = std::min(lowest_step, axis.monitor.position - previous);
    previous = axis.monitor.position;
  }
  // Gives the axis time to catch up with the last set value before the distance is measured.
  run_for(50ms);
  EXPECT_NEAR(set_position, 40, 0.01);
  // The monitored position counts on past the end of the period: 100 units of travel appear as
  // about 1000 drive units, not as a jump back.
  EXPECT_NEAR(axis.monitor.position - start, 1000, 15);
  EXPECT_GE(lowest_step, 0) << "the axis ran back";
  EXPECT_EQ(move->ErrorID, ErrorCode::None);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::ContinuousMotion);

  move->Enable = false;
  ASSERT_TRUE(run_until([&] { return !move->Busy; }, 2s));
  // Ending by Enable is the regular way out, so the block shows neither done, aborted nor an
  // error.
  EXPECT_EQ(Outcome::of(*move), Outcome::none());
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
}

TEST_F(CyclicMove, ASpeedFollowsItsSetValueAndAStopTakesTheAxis) {
  make_ready();
  auto& move = add(MC_QX_MoveCyclicVelocity, {.CyclicVelocity = 20,
                                              .Direction = Direction::Negative,
                                              .Acceleration = 1000,
                                              .Deceleration = 1000,
                                              .Enable = true});
  ASSERT_TRUE(run_until([&] { return move.Active; }, 1s)) << to_underlying(move.ErrorID);
  run_for(200ms);
  // The set speed is positive and the sign comes from the direction input alone.
  EXPECT_NEAR(speed(), -20, 0.5);
  EXPECT_EQ(execute(MC_Stop, {.Deceleration = 1000}), Outcome::done());
  EXPECT_EQ(Outcome::of(move), Outcome::aborted());
}

TEST_F(CyclicMove, ASpeedKeepsTheDirectionThatItsStartTook) {
  make_ready(100);
  // A short move backwards makes negative the direction in which the axis last moved, which is
  // what Current takes up at the start below.
  ASSERT_EQ(execute(MC_MoveAdditive,
                    {.Distance = -5, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000}),
            Outcome::done());
  auto& move = add(MC_QX_MoveCyclicVelocity, {.CyclicVelocity = 20,
                                              .Direction = Direction::Current,
                                              .Acceleration = 1000,
                                              .Deceleration = 1000,
                                              .Enable = true});
  ASSERT_TRUE(run_until([&] { return move.Active; }, 1s)) << to_underlying(move.ErrorID);
  // The direction is settled at the start, so a change while the block is active must not turn the
  // axis round.
  move.Direction = Direction::Positive;
  run_for(300ms);
  EXPECT_NEAR(speed(), -20, 0.5) << "as the axis last moved";
}

TEST_F(CyclicMove, AnExtendedMoveFollowsADriveParameterPlusAnotherAtFullOverride) {
  make_ready(10);
  auto& slower = add(MC_SetOverride, {.VelFactor = 0.5f, .AccFactor = 0.5f, .Enable = true});
  ASSERT_TRUE(run_until([&] { return slower.Enabled; }, 1s));
  // The factors of 0.5 stay in force after this. The cyclic move has to lift them to full while it
  // runs, or the axis would lag behind its set values, and put them back when it ends.
  slower.Enable = false;
  std::int32_t set_position = 100;  // [drive units], written by the application
  std::int32_t offset = 20;
  // The block is given the address and passes on whatever stands there, so later changes of
  // set_position reach the drive without another call.
  auto& write_set = add(MC_QX_CyclicWrite, {.ParID = ParId::UserInteger1,
                                            .DataAddress = &set_position,
                                            .DataType = ParType::I4,
                                            .Enable = true});
  auto& write_offset = add(MC_QX_CyclicWrite, {.ParID = ParId::UserInteger2,
                                               .DataAddress = &offset,
                                               .DataType = ParType::I4,
                                               .Enable = true});
  // Both parameters must hold their values before the move starts, or it would follow whatever the
  // drive had in them.
  ASSERT_TRUE(run_until([&] { return write_set.Valid && write_offset.Valid; }, 1s));
  auto& move = add(MC_QX_MoveCyclicPositionExt, {.Velocity = 1000,
                                                 .Acceleration = 100000,
                                                 .Deceleration = 100000,
                                                 .CyclicParID = ParId::UserInteger1,
                                                 .AdditiveParID = ParId::UserInteger2,
                                                 .SynchronizedMode = 1,
                                                 .Enable = true});
  ASSERT_TRUE(run_until([&] { return move.Active; }, 1s)) << to_underlying(move.ErrorID);
  EXPECT_EQ(move.SetValueParID, ParId::UserInteger1);
  EXPECT_EQ(axis.basis.override.speed, Override::full);
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::SynchronizedMotion);
  for (const std::int32_t target : {150, 200, 250}) {
    set_position = target;
    run_for(100ms);
    // The axis follows the sum of both parameters, exactly once it has settled: 150 + 20 = 170,
    // then 220 and 270.
    EXPECT_EQ(axis.monitor.position, target + offset);
  }
  move.Enable = false;
  ASSERT_TRUE(run_until([&] { return !move.Busy; }, 2s));
  EXPECT_EQ(axis.basis.override.speed, Override::full / 2);
}

TEST_F(CyclicMove, RefusesWhatItCannotDo) {
  make_ready();
  // Both blocks run in the same cycles, but neither gets as far as taking the axis, so they don't
  // disturb each other.
  auto& bad_direction = add(MC_QX_MoveCyclicVelocity, {.Direction = Direction{3}, .Enable = true});
  auto& bad_interpolation =
      add(MC_QX_MoveCyclicPositionExt, {.InterpolationMode = 5, .Enable = true});
  run_cycles(2);
  EXPECT_EQ(Outcome::of(bad_direction), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(Outcome::of(bad_interpolation), Outcome::failed(ErrorCode::InvalidInput));
}

struct BadSetValue {
  const char* name;
  bool position;  ///< The value is a position's fraction, else a speed.
  float value;
};

struct CyclicMoveRefuses : CyclicMove, testing::WithParamInterface<BadSetValue> {
  /// A block that follows `good` until it is given the bad value.
  template <class Fb>
  void refuses_then_halts(void (*block)(Fb*), Fb inputs, float Fb::*set_value, float good) {
    make_ready(100);
    inputs.*set_value = GetParam().value;
    EXPECT_EQ(execute(block, inputs), Outcome::failed(ErrorCode::InvalidInput)) << "at its start";

    inputs.*set_value = good;
    auto& move = add(block, inputs);
    ASSERT_TRUE(run_until([&] { return move.Active; }, 1s)) << to_underlying(move.ErrorID);
    run_for(200ms);
    // Changed while the block is active. It has to report the error, bring the axis to a stand by
    // itself and give it back, with no stop or halt from outside.
    move.*set_value = GetParam().value;
    EXPECT_EQ(await(move, 2s), Outcome::failed(ErrorCode::InvalidInput)) << "while it runs";
    EXPECT_FALSE(move.Busy);
    run_cycles(2);
    EXPECT_EQ(speed(), 0);
    EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
  }
};

TEST_P(CyclicMoveRefuses, ASetValueThatIsNoNumberAndHaltsTheAxis) {
  if (GetParam().position) {
    // The whole part is 100, where make_ready has put the axis, so a good fraction of 0.5 asks for
    // only a small movement.
    refuses_then_halts(MC_QX_MoveCyclicPosition,
                       {.CyclicPositionWhole = 100,
                        .Velocity = 1000,
                        .Acceleration = 1000,
                        .Deceleration = 1000,
                        .Enable = true},
                       &MC_QX_MoveCyclicPosition_typ::CyclicPositionFraction, 0.5f);
  } else {
    refuses_then_halts(MC_QX_MoveCyclicVelocity,
                       {.Direction = Direction::Positive,
                        .Acceleration = 1000,
                        .Deceleration = 1000,
                        .Enable = true},
                       &MC_QX_MoveCyclicVelocity_typ::CyclicVelocity, 20.0f);
  }
}

constexpr float infinity = std::numeric_limits<float>::infinity();

// -3.4e38 is still a finite float, but the largest is about 3.403e38, so turning it into drive
// units makes it infinite. It shows that the value is judged after the conversion too. The names
// serve as test names, for which GoogleTest allows letters and digits but no spaces.
INSTANTIATE_TEST_SUITE_P(
    NotFinite, CyclicMoveRefuses,
    testing::Values(BadSetValue{"SpeedInfinite", false, infinity},
                    BadSetValue{"SpeedMinusInfinite", false, -infinity},
                    BadSetValue{"SpeedInfiniteInDriveUnits", false, -3.4e38f},
                    BadSetValue{"SpeedNaN", false, std::numeric_limits<float>::quiet_NaN()},
                    BadSetValue{"FractionInfinite", true, infinity},
                    BadSetValue{"FractionNaN", true, std::numeric_limits<float>::quiet_NaN()}),
    [](const auto& info) { return std::string{info.param.name}; });

}  // namespace
}  // namespace kvx10::test
