/*
 * Checks the section polynomials that carry a slave axis over a given distance, or from one speed
 * to another, while the master travels. Each test builds a gear, lets the code under test fill an
 * array of sections, and judges the reported limit, the curve or both. Slopes are slave units per
 * master unit, so a speed divided by the master speed is a slope. An exceeded limit is reported
 * but still yields a curve, which is why continuity is checked before the limit is looked at.
 */
#include "cam/math/compensation_gear.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "cam/math/profile.hpp"

namespace kvx10::gdv {
namespace {

/// One second at master speed 1000, from rest to rest, with room to spare.
CompGearPars easy_gear() {
  // The average speed is 1000, and a move made of two equal ramps would peak at 2000. Limits of
  // 1e5 lie far above both, so a test can tighten one value and see that limit reported.
  return {.master_distance = 1000,
          .slave_distance = 1000,
          .master_speed = 1000,
          .limits = {.max_speed = 1e5f, .acceleration1 = 1e5f, .acceleration2 = 1e5f}};
}

/// Position and speed are continuous from the start speed to the end speed and `slave_length`.
void expect_smooth(Polynomials sections, const CompGearPars& gear, float slave_length) {
  // Float rounding grows with the distance: the slack is 0.02 for a length of 0 and 0.07 for 5000.
  const float slack = 0.02f + 1e-5f * std::abs(slave_length);
  EXPECT_EQ(sections.front().A0, 0.0f);
  EXPECT_NEAR(sections.front().A1, gear.start_speed / gear.master_speed, 1e-5);
  for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
    // A0 and A1 are value and slope where a section begins, so the end of each section must match
    // them in its successor. The last section has none and is held against the requested end
    // instead.
    EXPECT_NEAR(polynom_xe(sections, i), sections[i + 1].A0, slack) << i;
    EXPECT_NEAR(sections[i].slope(section_length(sections, i)), sections[i + 1].A1, 2e-3) << i;
  }
  EXPECT_NEAR(polynom_xe(sections, sections.size() - 1), slave_length, slack);
  EXPECT_NEAR(exit_slope(sections), gear.end_speed / gear.master_speed, 2e-3);
}

TEST(CompensationGear, CoversBothDistancesSmoothlyWhetherOrNotItHoldsItsLimits) {
  // The fixed seed draws the same gears in each run, so the traced index is enough to find a
  // failing one again. The loop ends at the first failure.
  std::mt19937 random{1};
  const auto between = [&](float low, float high) {
    return std::uniform_real_distribution{low, high}(random);
  };
  for (int i = 0; i < 2000 && !HasFailure(); ++i) {
    const CompGearPars gear{.master_distance = between(500, 5000),
                            .slave_distance = between(-5000, 5000),
                            .start_speed = between(-3000, 3000),
                            .end_speed = between(-3000, 3000),
                            .master_speed = 1000,
                            .limits = {.max_speed = between(1000, 9000),
                                       .min_speed = between(-3000, 0),
                                       .acceleration1 = between(2000, 20000),
                                       .acceleration2 = between(2000, 20000)}};
    SCOPED_TRACE(i);
    std::array<CamPolynomial, gear_sections> sections;
    const GearLimit exceeded = init_compgear(gear, sections);
    expect_smooth(sections, gear, gear.slave_distance);
    EXPECT_NEAR(sections.back().SectionEnd, gear.master_distance, 0.01);
    // Only a gear reported as None has promised to keep its limits, so the bounds below apply to
    // it alone.
    if (exceeded != GearLimit::None) continue;
    EXPECT_LE(std::abs(sections[3].A1) * 1000, gear.limits.max_speed * 1.001f);
    // The second derivative of A2 * x² is 2 * A2, and at master speed 1000 it counts 1000² times
    // per second squared. An A2 of 0.001 is thus an acceleration of 2000.
    EXPECT_LE(std::abs(sections[1].A2) * 2e6f, gear.limits.acceleration1 * 1.001f);
    EXPECT_LE(std::abs(sections[5].A2) * 2e6f, gear.limits.acceleration2 * 1.001f);
  }
}

TEST(CompensationGear, ReportsTheLastLimitItCannotHold) {
  // From rest to rest, 1000 units in one second need at least a peak of 2000 after half a second,
  // which is an acceleration of 4000; 3999 just misses it. A maximum speed of 900 fails because
  // the average is already 1000, and a minimum of 2000 because it is only 1000.
  const struct {
    void (*change)(CompGearPars&);
    GearLimit expected;
  } cases[] = {
      {[](CompGearPars&) {}, GearLimit::None},
      {[](CompGearPars& g) { g.start_speed = 2000, g.limits.max_speed = 1900; },
       GearLimit::StartSpeed},
      {[](CompGearPars& g) { g.end_speed = 2000, g.limits.max_speed = 1900; }, GearLimit::EndSpeed},
      {[](CompGearPars& g) { g.limits.max_speed = 900; }, GearLimit::SpeedTooHigh},
      {[](CompGearPars& g) { g.start_speed = g.end_speed = g.limits.min_speed = 2000; },
       GearLimit::SpeedTooLow},
      {[](CompGearPars& g) { g.limits.acceleration1 = g.limits.acceleration2 = 3999; },
       GearLimit::Acceleration},
      {[](CompGearPars& g) { g.master_distance = 0; }, GearLimit::Acceleration},
  };
  for (const auto& [change, expected] : cases) {
    CompGearPars gear = easy_gear();
    change(gear);
    std::array<CamPolynomial, gear_sections> sections;
    EXPECT_EQ(init_compgear(gear, sections), expected);
  }
}

TEST(SpeedTransition, TakesTheLengthThatItsTypeAsksFor) {
  using enum TransitionBy;
  // Reaching 1000 at 1e4 takes 0.1 s, or 100 master units, and a jolt time of 0.05 adds 50. With
  // 0.4 the full acceleration is never reached: the jolt is 1e4 / 0.4 = 25000, and two halves of
  // sqrt(1000 / 25000) = 0.2 s give 400. From -1000 to 1000 the average speed is 0, so no duration
  // covers the slave distance, and the ramp at the acceleration limit is returned: 0.2 s, 200
  // units.
  const struct {
    TransitionBy type;
    float start_speed, acceleration, jolt_time;
    SpeedTransition expected;
  } cases[] = {
      {Acceleration, 0, 1e4f, 0, {GearLimit::None, 100, 50}},
      {Acceleration, 0, 1e4f, 0.05f, {GearLimit::None, 150, 75}},
      {Acceleration, 0, 1e4f, 0.4f, {GearLimit::None, 400, 200}},
      {MasterDistance, 3000, 1e4f, 0, {GearLimit::None, 1000, 2000}},
      {MasterDistance, 0, 1500, 0, {GearLimit::None, 1000, 500}},
      {MasterDistance, 0, 500, 0, {GearLimit::Acceleration, 1000, 500}},
      {SlaveDistance, 0, 1e4f, 0, {GearLimit::None, 2000, 1000}},
      {SlaveDistance, -1000, 1e4f, 0, {GearLimit::SlaveDistance, 200, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    CompGearPars gear = easy_gear();
    gear.start_speed = c.start_speed;
    gear.end_speed = 1000;
    gear.limits.acceleration1 = c.acceleration;
    gear.limits.jolt_time = c.jolt_time;
    std::array<CamPolynomial, transition_sections> sections;
    const SpeedTransition transition = init_compgear_v(c.type, gear, sections);
    EXPECT_EQ(transition.exceeded, c.expected.exceeded);
    EXPECT_NEAR(transition.master_length, c.expected.master_length, 0.01);
    EXPECT_NEAR(transition.slave_length, c.expected.slave_length, 0.01);
    expect_smooth(sections, gear, c.expected.slave_length);
  }
}

TEST(CompensationGear, ItsLimitDistancesAreJustPossible) {
  // Two plain ramps covering 1000 units would peak near 2485, so 1500 forces a stretch at constant
  // speed while 1e5 is never reached. Both shapes of the curve are covered.
  for (const float max_speed : {1500.0f, 1e5f}) {
    CompGearPars gear = easy_gear();
    gear.start_speed = 200;
    gear.end_speed = -100;
    gear.limits = {.max_speed = max_speed, .acceleration1 = 8000, .acceleration2 = 5000};
    // Works on a copy, so one distance varies while the other keeps its 1000.
    const auto holds = [&](float CompGearPars::*distance, float value) {
      CompGearPars changed = gear;
      changed.*distance = value;
      std::array<CamPolynomial, gear_sections> sections;
      return init_compgear(changed, sections) == GearLimit::None;
    };
    const float shortest = sx_min_compgear(gear).value();
    EXPECT_TRUE(holds(&CompGearPars::master_distance, shortest + 1));
    EXPECT_FALSE(holds(&CompGearPars::master_distance, shortest - 1));
    // The second distance is negative. Scaling moves either one towards or away from zero, which
    // adding a constant would not do.
    for (const float farthest : {*sy_pos_max_compgear(gear), *sy_neg_max_compgear(gear)}) {
      EXPECT_TRUE(holds(&CompGearPars::slave_distance, farthest * 0.999f));
      EXPECT_FALSE(holds(&CompGearPars::slave_distance, farthest * 1.001f));
    }
    // An end speed outside the limits cannot be reached over any distance, so all three results
    // are empty.
    gear.end_speed = -2 * max_speed;
    EXPECT_FALSE(sx_min_compgear(gear) || sy_pos_max_compgear(gear) || sy_neg_max_compgear(gear));
  }
}

}  // namespace
}  // namespace kvx10::gdv
