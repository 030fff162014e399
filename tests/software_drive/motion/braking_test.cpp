/*
 * Checks the arithmetic of motion on its own, without a drive: the braking formulas, the jolt
 * filter and the choice of a period for a modulo target. Distances are in units, speeds in units
 * per cycle and decelerations in units per cycle squared.
 */
#include "motion/braking.hpp"

#include <gtest/gtest.h>

#include "motion/jolt_filter.hpp"
#include "motion/position_period.hpp"

namespace kvx10::gdv {
namespace {

TEST(Braking, TheInversesAgreeWithTheStopSpeed) {
  // At deceleration 1, a speed of 10 covers 10 + 9 + ... + 1 = 55 units. The inverse leaves out
  // the present cycle's step and gives 9 + ... + 1 = 45.
  EXPECT_EQ(stop_speed(55, 1), 10);
  EXPECT_EQ(stop_speed(-55, -1), -10);
  EXPECT_EQ(invspf_delta_x(10, 1), 45);
  EXPECT_EQ(invspf_delta_x(-10, 1), -45);
  EXPECT_EQ(invspf_delta_x(0.5f, 1), 0);
  EXPECT_EQ(invspf_b_ta(3, -10), 10);
  for (const float distance : {10.0f, 55.0f, 123.4f, 98765.0f}) {
    EXPECT_NEAR(stop_speed(distance, invspf_b_ta(distance, 10)), 10, 1e-3) << distance;
  }
}

TEST(Braking, MoreBrakingCyclesThanAnIntegerHoldsStillGiveTheRightSpeed) {
  // The stop would take about 2e11 cycles, far beyond 32 bits, while the speed is the root of 2 *
  // 2e9 * 1e-13, or 0.02.
  EXPECT_NEAR(stop_speed(2e9f, 1e-13f), 0.02, 1e-6);
}

// The profile takes the bound in place of the stop speed, so it must never claim too much.
TEST(Braking, FarFromBrakingOnlyWhereTheStopSpeedIsAboveTheSpeed) {
  const float values[] = {0.0f,  1e-38f, 1e-30f, 1e-13f, 1e-6f, 1e-3f,  0.1f,  0.5f,  1.0f,  3.0f,
                          10.0f, 99.9f,  1e3f,   1e5f,   2e9f,  4.3e9f, 1e20f, 1e30f, 3e38f, -1.0f};
  int far = 0;
  for (const float distance : values) {
    for (const float speed : values) {
      if (speed < 0.0f) continue;
      for (const float deceleration : values) {
        if (deceleration < 0.0f) continue;  // the ramps' parameters are positive
        if (!far_from_braking(distance, speed, deceleration)) continue;
        ++far;
        EXPECT_GE(stop_speed_within(distance, deceleration), speed)
            << distance << " " << speed << " " << deceleration;
      }
    }
  }
  // Keeps the test from passing without a single comparison, should the bound claim nothing at
  // all.
  EXPECT_GT(far, 100);
}

TEST(JoltFilter, CarriesOnAtConstantSpeedAfterARestartAlsoAcrossTheWrap) {
  JoltFilter filter;
  filter.set_jolt_cycles(10);
  // At 250 per cycle the output crosses the largest integer after 20 of the 40 cycles, and the
  // input, 1250 ahead, after 15.
  IntFlo output{max_integer - 5000};
  IntFlo input = filter.init_ruck_filter(output, 250);
  EXPECT_EQ(difference(input, output), 1250);
  for (int cycle = 0; cycle < 40; ++cycle) {
    output += 250;
    ASSERT_EQ(filter.step(input += 250), output) << cycle;
  }
}

TEST(PositionPeriod, ChoosesThePeriodOfATargetByTheDirectionMode) {
  using enum PeriodDirection;
  const struct {
    PeriodDirection direction;
    std::int32_t position;
    float speed;
    std::int32_t target;
    std::int64_t expected;
  } cases[] = {
      {Positive, 350, 0, 10, 370},    {Negative, 350, 0, 10, 10},
      {ShortestWay, 350, 0, 10, 370}, {ShortestWay, 10, 0, 350, -10},
      {WithinPeriod, 350, 0, 10, 10}, {Positive, 350, 0, 350, 350},
      {Positive, 0, 0, -10, 350},     {Positive, 0, 0, 730, 730},
      {Negative, 100, 0, 730, 10},    {Negative, -700, 0, 30, -1050},
      {Positive, 0, 10, 40, 400},  // It takes 45 units to stop.
      {Present, 100, -10, 60, -300},  {Present, 100, 10, 150, 150},
  };
  // Braking from speed 10 takes 45 units. From 100 at speed -10 the axis can stop at 55 at best,
  // so 60 is already missed and the target becomes 60 - 360 = -300.
  for (const auto& [direction, position, speed, target, expected] : cases) {
    PositionPeriod period{.length = 360, .direction = direction};
    period.reset_modulo_offset({position});
    EXPECT_EQ(period.init_cmd_modulo_move(target, {position}, speed, 1), expected)
        << "from " << position << " to " << target << " in mode " << to_underlying(direction);
  }
}

}  // namespace
}  // namespace kvx10::gdv
