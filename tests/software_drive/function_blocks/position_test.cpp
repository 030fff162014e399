// MPGEN, CURVE and IPL.
#include <gmock/gmock.h>

#include "block_fixture.hpp"
#include "cam/math/compensation_gear.hpp"
#include "cam/math/profile.hpp"

namespace kvx10::test {
namespace {

using enum DfbPar;
using testing::ElementsAre;
using E = ErrorCode;

using PositionBlock = BlockTest;
// Runs the tests on block instance 0 and again on 15, so that an address worked out rightly for
// the first instance alone does not pass.
INSTANTIATE_TEST_SUITE_P(Dfb, PositionBlock, testing::Values(0u, 15u));

// Compares position by position with an absolute tolerance of 0.01. A result list of another
// length fails as well, since Pointwise requires equal sizes.
auto near(std::vector<double> values) {
  return testing::Pointwise(testing::DoubleNear(0.01), values);
}

// At speed and acceleration 10, the way to 100 takes 1 s for the first 5 units, 9 s for 90 and 1 s
// for the last 5. Hence 5 after about 1000 cycles of 1 ms, 50 after 4500 more, and another 5500
// until the status reports arrival.
TEST_P(PositionBlock, MpgenMovesTheAxisAsAnAdditiveSlave) {
  set({{MpgenMaxSpeed, 10}, {MpgenMaxAcceleration, 10}, {MpgenMode, 1}});
  // Links the generator's output to the automat's additive slave, so that the slave position shows
  // what the block puts out.
  drive.put(ParId::AutomatAdditiveSlave, id(MpgenOutput));
  drive.start(0);
  drive.set(id(MpgenTarget), 100);
  set({{MpgenTarget, 5, E::NotWritableWhileBlockActive},
       {MpgenMode, 2, E::NotWritableWhileBlockActive}});
  drive.run(999);
  EXPECT_NEAR(drive.slave, 5, 0.02);
  drive.run(4500);
  EXPECT_NEAR(drive.slave, 50, 0.02);
  EXPECT_NEAR(drive.run_until([&] { return get(MpgenStatus) == 1; }), 5500, 1);
  EXPECT_EQ(drive.slave, 100);
}

// Upwards through the wrap, the way from 2147483600 to -2147483600 is 4294967296 - 4294967200 = 96
// units. Speeding up and braking at 1000 takes 2 * sqrt(96 / 1000) = 0.62 s, so 700 cycles are
// enough to arrive.
TEST_P(PositionBlock, MpgenTakesTheShortWayRoundThe32BitCircle) {
  constexpr std::int32_t start = 2147483600;
  set({{MpgenMaxSpeed, 1000}, {MpgenMaxAcceleration, 1000}, {MpgenTarget, start}});
  set({{MpgenMode, 1}, {MpgenTarget, -start}});
  for (int cycle = 0; cycle < 700; ++cycle) {
    // The difference must be taken modulo 2^32, because a plain subtraction would overflow once
    // the output has wrapped to negative numbers. A move the long way round would show as a
    // negative travel.
    const auto travel = wrapping_sub(static_cast<std::int32_t>(get(MpgenOutput)), start);
    ASSERT_GE(travel, 0) << cycle;
    ASSERT_LE(travel, 96) << cycle;
    drive.run();
  }
  EXPECT_EQ(get(MpgenOutput), -start);
  EXPECT_EQ(get(MpgenStatus), 1);
}

// The master's distance from its start serves as time: 100 units at master speed 100 count as 1 s,
// in either direction. From 20 towards -80 this gives 20 - 5 = 15 at -100 and at 100, 20 - 50 =
// -30 at 550, and the end after 11 s at 1100. Once the move is complete, the output stays at -80
// although the master returns to 0.
TEST_P(PositionBlock, MpgenIsPacedByTheMastersDistanceFromItsStart) {
  set({{MpgenMasterInput, a}, {MpgenMaxMasterSpeed, 100}, {MpgenMaxSpeed, 10}});
  set({{MpgenMaxAcceleration, 10}, {MpgenTarget, 20}, {MpgenTargetInput, b}, {MpgenMode, 2}});
  // The linked input now gives the target, while the 20 written before the start remains the point
  // from which the move sets out.
  drive.set(b, -80);
  EXPECT_THAT(feed(a, {-100, 550, 100, 1100, 0}, MpgenOutputReal), near({15, -30, 15, -80, -80}));
}

TEST_P(PositionBlock, MpgenCoversItsMasterDistanceAndCountsTheLimitsThatThisExceeds) {
  set({{MpgenMasterInput, a}, {MpgenMaxMasterSpeed, 1000}, {MpgenMasterDistance, 1000}});
  // Master distance 1000 at speed 1000 leaves 1 s for 1000 units. The first case has fully rounded
  // ramps that peak at speed 2000 and acceleration 8000. The second is held to 1500, and its ramps
  // of 1/3 s peak at 9000. In the third, even constant acceleration needs 4000, so one limit is
  // exceeded. The last can keep neither limit and runs at 1500 and 4500: 4500 * 0.25 * 0.25 / 2 =
  // 140.63.
  const struct {
    double speed, acceleration, at_quarter, errors;
  } cases[] = {
      {5000, 9000, 83.33, 0}, {1500, 9000, 130.21, 0}, {5000, 3000, 125, 1}, {900, 10, 140.63, 2}};
  for (const auto& [speed, acceleration, at_quarter, errors] : cases) {
    // The master goes back to 0 before the block is switched off and on again, since the new move
    // counts its master distance from where the master is then.
    drive.set(a, 0);
    set({{MpgenMode, 0}, {MpgenTarget, 0}, {MpgenMaxSpeed, speed}});
    set({{MpgenMaxAcceleration, acceleration}, {MpgenMode, 3}, {MpgenTarget, 1000}});
    EXPECT_THAT(feed(a, {250, 500, 750, 1000}, MpgenOutputReal),
                near({at_quarter, 500, 1000 - at_quarter, 1000}));
    EXPECT_EQ(get(MpgenErrorCount), errors);
    EXPECT_EQ(get(MpgenStatus), 1);
  }
}

TEST_P(PositionBlock, MpgenRampsToItsTargetSpeed) {
  set({{MpgenMaxSpeed, 1000}, {MpgenMaxAcceleration, 10000}, {MpgenTargetSpeed, 5000}});
  set({{MpgenMode, 4}});
  // The target speed 5000 lies above the maximum, so the ramp ends at 1000 after 1000 / 10000 =
  // 0.1 s, and the status is 3 instead of the 1 for a target reached.
  EXPECT_NEAR(drive.run_until([&] { return get(MpgenStatus) == 3; }), 100, 1);
  set({{MpgenTarget, 1, E::ParameterOutOfRange}, {MpgenMode, 1, E::NotWritableWhileBlockActive}});
  drive.run(100);
  set({{MpgenTargetSpeedInput, x}});
  drive.run(200);
  EXPECT_EQ(get(MpgenStatus), 1);
  // The ramp up covers 50 units, the time at full speed 100 and the ramp down 50. One cycle at
  // full speed is worth 1 unit, which the tolerance allows for.
  EXPECT_NEAR(get(MpgenOutputReal), 200, 1.5);
}

TEST_P(PositionBlock, MpgenSpreadsAMoveOverAsManyZonesAsItNeeds) {
  set({{MpgenMasterInput, a}, {MpgenMaxMasterSpeed, 100}, {MpgenMaxSpeed, 10}});
  set({{MpgenMaxAcceleration, 10}, {MpgenMasterInterval, 1000}, {MpgenZoneStart, 200}});
  // Writing the start of the zone has taken its end along to 200, so the end has to be written
  // after the start.
  EXPECT_EQ(get(MpgenZoneEnd), 200);
  set({{MpgenZoneEnd, 600}, {MpgenMode, 5}, {MpgenTarget, 70}});
  // A zone of 400 master units is worth 4 s, enough for 5 + 20 + 5 = 30 units from standstill to
  // standstill. Two zones bring 60. The last 10 units take 2 s, or 200 master units, and are
  // covered while the master runs back through the second zone from 1600 to 1400, so 70 is reached
  // before 1390.
  const struct {
    double master, output, status;
  } way[] = {{190, 0, 4}, {400, 15, 2}, {1100, 30, 4}, {1900, 60, 4}, {1390, 70, 1}, {-500, 70, 1}};
  for (const auto& [master, output, status] : way) {
    sweep(a, master, 10);
    EXPECT_NEAR(get(MpgenOutputReal), output, 0.01) << master;
    EXPECT_EQ(get(MpgenStatus), status) << master;
  }
}

TEST_P(PositionBlock, CurveRepeatsItsProfileAndTakesNewFactorsAtABoundary) {
  set({{CurveCamIndex, 20, E::CamProfileNotAvailable}});
  ASSERT_EQ(download_profile(drive, 20, parabola), ok);
  set({{CurveInput, a}, {CurveCamIndex, 20}, {CurveInputFactor, 2}, {CurveOutputFactor, 3}});
  set({{CurveMode, 2}});
  sweep(a, 1000, 10);
  // Input 1000 divided by 2 is the middle of the profile, where the parabola has 125, and 3 * 125
  // = 375.
  EXPECT_NEAR(get(CurveResultReal), 375, 0.01);
  sweep(a, 7000, 10);
  // 7000 / 2 = 3500 is three whole intervals of 3 * 500 each, which make up the interval offset
  // 4500, and half of a fourth.
  EXPECT_NEAR(get(CurveResultReal), 4875, 0.01);
  EXPECT_EQ(get(CurveIntervalOffset), 4500);
  set({{CurveOutputFactor, 1}});
  // The new factor waits for the boundary at input 8000, where the output is 6000. Beyond it, 9000
  // adds 125. Back at 7000 the fourth interval now counts with factor 1 as well: 6000 - 500 + 125
  // = 5625.
  EXPECT_THAT(feed(a, {7000, 9000, 7000}, CurveResultReal), near({4875, 6125, 5625}));
  // Writing the mode once more starts the curve afresh from the present input, without the sum of
  // the intervals passed: -500 + 125 = -375.
  drive.set(a, -1000);
  set({{CurveMode, 2}});
  EXPECT_THAT(feed(a, {-1000}, CurveResultReal), near({-375}));
}

TEST_P(PositionBlock, CurveLetsGoOfAProfileWhenItTakesAnother) {
  // Each of three blocks holds on to another version of profile 1, and a fourth finds no room.
  std::vector<ParId> indices;
  for (unsigned block = 0; block < 3; ++block) {
    ASSERT_EQ(download_profile(drive, 1, parabola), ok);
    // The modulo keeps the three instances within the valid range when counting starts at the
    // higher test parameter.
    indices.push_back(dfb_par_id(CurveCamIndex, (GetParam() + block) % dfb_instance_count));
    ASSERT_EQ(drive.poke(ParId::CreateFunctionBlock, indices.back()), ok);
    ASSERT_EQ(drive.poke(indices.back(), 1), ok);
  }
  EXPECT_EQ(download_profile(drive, 1, parabola), E::CamProfileInUse);
  // Taking another profile gives up the hold on the old version, which frees the room that the
  // next download needs.
  ASSERT_EQ(drive.poke(indices[0], cam_index::compensation), ok);
  EXPECT_EQ(download_profile(drive, 1, parabola), ok);
}

/// The profile that a block takes may be stored where the one that it had before lay.
TEST_P(PositionBlock, CurveEvaluatesTheProfileThatItTakesNow) {
  // At 500 this line gives 500 where the parabola gives 125, so one input tells which of the two a
  // block evaluates.
  constexpr CamProfileData line{1000, 1000, 1, {{{.A1 = 1.0f, .SectionEnd = 1000}}}};
  ASSERT_EQ(download_profile(drive, 20, parabola), ok);
  set({{CurveInput, a}, {CurveCamIndex, 20}, {CurveMode, 1}});
  EXPECT_THAT(feed(a, {500}, CurveResultReal), near({125}));
  set({{CurveMode, 0}, {CurveCamIndex, cam_index::linear}});
  // The block has let go of profile 20 by now, so the new content may be put in its old place or
  // elsewhere. Both indices must give the line, whichever of them got that place.
  ASSERT_EQ(download_profile(drive, 20, line), ok);
  ASSERT_EQ(download_profile(drive, 19, line), ok);
  for (const double index : {19, 20}) {
    set({{CurveMode, 0}, {CurveCamIndex, index}, {CurveMode, 1}});
    EXPECT_THAT(feed(a, {500}, CurveResultReal), near({500})) << index;
  }
}

TEST_P(PositionBlock, CurveContinuesOrMirrorsAProfileThatIsNotPeriodic) {
  ASSERT_EQ(download_profile(drive, 1, parabola), ok);
  set({{CurveInput, a}, {CurveInputFactor, 2}, {CurveOutputFactor, 3}, {CurveOutputOffset, 1}});
  // Input 1000 gives 3 * 125 + 1 = 376. Beyond the end the curve goes on with its final slope of
  // 1: 3 * (500 + 500) + 1 = 3001. Before the start, mode 1 goes on with the slope there, which is
  // 0 for the parabola, mode 3 mirrors through the origin and mode 4 mirrors the input alone. The
  // last index refers to a gear that has not been computed, which leaves just the offset 1.
  const struct {
    double index, mode;
    std::vector<double> results;
    double last_relative;
  } cases[] = {{1, 1, {376, 3001, 1}, 0},
               {1, 3, {376, 3001, -374}, -375},
               {1, 4, {376, 3001, 376}, 375},
               {0xFFFF, 1, {1501, 4501, -1499}, 0},
               {0xFFFF, 3, {1501, 4501, -1499}, -3},
               {0xFFFF, 4, {1501, 4501, 1501}, 3},
               {0xFFFC, 1, {1, 1, 1}, 0}};
  for (const auto& [index, mode, results, last_relative] : cases) {
    set({{CurveMode, 0}, {CurveCamIndex, index}, {CurveMode, mode}});
    EXPECT_THAT(feed(a, {1000, 3000, -1000}, CurveResultReal), near(results)) << mode;
    EXPECT_NEAR(get(CurveRelativeReal), last_relative, 0.01);
  }
}

TEST_P(PositionBlock, CurveUnwrapsAPeriodicInput) {
  // The input must have its value before the mode is written, since unwrapping counts from there.
  // From 359 to 1 is then a step of +2, giving 361 * 2 = 722, and from 1 to 358 a step of -3.
  drive.set(a, 350);
  set({{CurveInput, a},
       {CurveCamIndex, 0xFFFF},
       {CurveInputOffset, 1},
       {CurveMode, 5, {E::NecessaryParameterInvalid, 8384}},
       {CurveInputOffset, 0},
       {CurveMode, 5, {E::NecessaryParameterTooLow, 8272}},
       {CurveInputFactor, 360},
       {CurveOutputFactor, 720},
       {CurveMode, 5}});
  EXPECT_THAT(feed(a, {359, 1, 358}, CurveResultReal), near({718, 722, 716}));
}

TEST_P(PositionBlock, CurveComputesAGearOfItsOwnOverSeveralCycles) {
  set({{CurveInput, a}, {CurveCamIndex, 0xFFFC}, {CurveGearMasterSpeed, 1000}});
  set({{CurveGearEntranceGradient, 0}, {CurveGearExitGradient, 0}, {CurveGearMaxSpeed, 1e5}});
  set({{CurveGearAcceleration1, 4010}, {CurveGearAcceleration2, 4010}});
  set({{CurveGearMasterDistance, 1000}, {CurveGearSlaveDistance, 1000}});
  // Command 2 finds the least master distance for the slave distance: 2 * sqrt(1000 / 4010) s at
  // speed 1000 is 998.75, rounded up to 999. Command 3 finds the greatest slave distance: 4010 / 4
  // = 1002.5, rounded down to 1002. Rounded the other way, either would break the acceleration
  // limit.
  const struct {
    double command, cycles, result;
  } cases[] = {{2, 3, 999}, {3, 3, 1002}, {1, 2, 0}};
  for (const auto& [command, cycles, result] : cases) {
    set({{CurveGearCommand, command}, {CurveMode, 1, E::NotWritableWhileBlockActive}});
    EXPECT_EQ(drive.run_until([&] { return get(CurveGearStatus) != 1; }), cycles);
    EXPECT_EQ(get(CurveGearStatus), 0);
    EXPECT_EQ(get(CurveGearResult), result);
  }
  set({{CurveMode, 1}});
  EXPECT_THAT(feed(a, {500, 1000, 500}, CurveResultReal), near({500, 1000, 500}));

  set({{CurveMode, 0}, {CurveGearSlaveDistance, 500}, {CurveGearCommand, 1}});
  drive.run_until([&] { return get(CurveGearStatus) != 1; });
  EXPECT_EQ(get(CurveGearStatus), 0);
  set({{CurveMode, 1}});
  EXPECT_THAT(feed(a, {500}, CurveResultReal), near({250})) << "the gear built anew in its place";

  set({{CurveMode, 0}, {CurveGearSlaveDistance, 2000}, {CurveGearCommand, 1}});
  // 2000 units within 1 s need an acceleration of at least 4 * 2000 = 8000, far above 4010, so no
  // gear is possible.
  drive.run(2);
  EXPECT_EQ(get(CurveGearStatus), 2);
}

/// Rounding can let one section end of a gear fall a little below the one before it: here the
/// third ends at 2272.0002 and the fourth at 2271.9998. From the second section, an input of 2272
/// still finds the section that a look-up of the gear finds.
TEST_P(PositionBlock, CurveFollowsItsOwnGearWhereTwoSectionEndsFall) {
  const gdv::CompGearPars pars{
      .master_distance = 4544,
      .slave_distance = -3175,
      .master_speed = 1893,
      .limits = {
          .max_speed = 8207, .min_speed = -1541, .acceleration1 = 3693, .acceleration2 = 3693}};
  std::array<CamPolynomial, gdv::gear_sections> gear;
  gdv::init_compgear(pars, gear);
  // Makes sure that the chosen numbers still produce the falling section ends. Without them the
  // comparison below would prove nothing.
  ASSERT_LT(gear[3].SectionEnd, gear[2].SectionEnd);

  set({{CurveInput, a}, {CurveCamIndex, 0xFFFC}, {CurveGearEntranceGradient, 0}});
  set({{CurveGearExitGradient, 0}, {CurveGearMasterSpeed, pars.master_speed}});
  set({{CurveGearMasterDistance, pars.master_distance},
       {CurveGearSlaveDistance, pars.slave_distance}});
  set({{CurveGearMaxSpeed, pars.limits.max_speed}, {CurveGearMinSpeed, pars.limits.min_speed}});
  set({{CurveGearAcceleration1, pars.limits.acceleration1}});
  set({{CurveGearAcceleration2, pars.limits.acceleration2}, {CurveGearCommand, 1}});
  drive.run_until([&] { return get(CurveGearStatus) != 1; });
  set({{CurveMode, 1}});
  // Brings the block into an earlier section first, because the section where its search begins
  // decides which one it finds for 2272.
  feed(a, {1354}, CurveResultReal);
  // Compared without tolerance, since the neighbouring sections differ too little at their common
  // end for a tolerance to tell them apart.
  EXPECT_EQ(feed(a, {2272}, CurveResultReal)[0], gdv::value_at(gdv::Polynomials{gear}, 2272.0f));
}

TEST_P(PositionBlock, IplSmoothsASlowInputAndCarriesOnForALimitedTime) {
  set({{IplInput, a}, {IplCycleTime, 999, {E::UnsignedBelowMinimum, 1000}}});
  set({{IplCycleTime, 4000}, {IplExtrapolationTime, 3000}});
  // The result rises by 10 per cycle, a quarter of each input step of 40. Mode 4 smooths more and
  // trails by 15, which is one and a half cycles.
  for (const auto& [mode, lag] : {std::pair{1.0, 0}, {2, 0}, {4, 15}}) {
    set({{IplMode, 0}, {IplMode, mode}, {IplMode, 1, E::NotWritableWhileBlockActive}});
    for (int update = 0; update < 100; ++update) {
      drive.set(a, drive.peek(a) + 40);
      drive.run(3);
    }
    const double reached = get(IplResultReal);
    EXPECT_NEAR(reached, drive.peek(a) - lag, 0.1) << mode;
    drive.run(2);
    EXPECT_NEAR(get(IplResultReal), reached + 20, 0.1) << mode;
    drive.run(50);
    // With no new input the result goes on for the extrapolation time of 3000 us, three cycles of
    // 10 units, and then stands still.
    EXPECT_NEAR(get(IplResultReal), reached + 30, 0.1) << mode;
  }
}

}  // namespace
}  // namespace kvx10::test
