/*
 * Each test programs the states of an automat on a bench, moves the master cycle by cycle and
 * compares the slave with figures that can be worked out by hand. Programming a state or its slots
 * leaves that state chosen, so the parameters put next belong to it and the order of these calls
 * matters. Speeds are in units per cycle and the master advances by 1 unless a test says
 * otherwise. The largest speed change since its last reset shows whether the slave ran without a
 * jump; tests reset it after the start, where the slave's sudden coupling would hide everything
 * smaller.
 */
#include <gmock/gmock.h>

#include "runtime/axis_status.hpp"
#include "software_drive/cam/automat_bench.hpp"

namespace kvx10::test {
namespace {

using enum ParId;
using gdv::CompensationMode;
using gdv::FunctionMode;
using testing::ElementsAre;
using testing::IsEmpty;

/// The automat of the axis and that of the virtual axis behave alike.
using EitherAutomat = testing::TestWithParam<Slave>;
INSTANTIATE_TEST_SUITE_P(Cam, EitherAutomat, testing::Values(Slave::Axis, Slave::VirtualAxis));

/// From rest into a gear of 1:2, at 10000 units/s².
void start_gear(AutomatBench& drive) {
  // State 2 is the gear itself. State 1 brings the slave up to the same ratio on a point cam and
  // hands over when its compensation has ended.
  drive.program(2, {.slave_factor = 2000});
  drive.program(1, {.cam = cam_index::point,
                    .slave_factor = 2000,
                    .mode = CompensationMode::OnlineSpeed,
                    .slots = {{Slot::state_end, Slot::at_end, 2}}});
  // State 1 is still the chosen one, so the limit governs the run-up. With cycles of 1 ms, 10000
  // units/s² are 0.01 units per cycle gained in each cycle.
  drive.put(AutomatMaxSlaveAcceleration1, 10000);
  drive.put(AutomatStartDistance, -1);
  drive.start(1);
}

// Returns the number of cycles waited, which some tests add up or compare as a time.
int await_state(AutomatBench& drive, int state) {
  return drive.run_until([&] { return drive.get(AutomatActualState) == state; }, 10000);
}

TEST_P(EitherAutomat, AGearAcceleratesEvenlyToItsRatioAlsoAcrossTheMastersWrap) {
  // An int32 position ends at 2147483647. From 2147483000 the master wraps after some 650 cycles,
  // when the gear runs evenly, and from 2147483600 after some 50, in the middle of the
  // acceleration.
  for (const std::int32_t first_master : {0, 2147483000, 2147483600}) {
    AutomatBench drive{GetParam(), first_master};
    start_gear(drive);
    drive.run(101);
    EXPECT_NEAR(drive.slave_speed, 1.0, 0.011);
    // From 0 to a speed of 2 at 0.01 per cycle takes 200 cycles; the rest is the few cycles of the
    // change of state.
    EXPECT_NEAR(101 + await_state(drive, 2), 205, 5);
    drive.run(3000);
    EXPECT_NEAR(drive.slave_speed, 2.0, 1e-6);
    EXPECT_LE(drive.largest_speed_change, 0.01001);
    EXPECT_THAT(drive.errors(), IsEmpty());
  }
}

TEST_P(EitherAutomat, AnOnlineChangeTakesEffectWithTheNextPeriod) {
  AutomatBench drive{GetParam()};
  start_gear(drive);
  await_state(drive, 2);
  // start_gear leaves state 1 chosen, so state 2 has to be chosen before its factor is changed.
  drive.put(AutomatStateIndex, 2);
  drive.put(AutomatLock, 1);
  drive.put(AutomatSlaveFactor, 3000);
  // Longer than a period of 1000, so that a period ends under the lock. The new factor must not be
  // taken there.
  drive.run(1500);
  drive.put(AutomatLock, 0);

  const double transitions = drive.get(AutomatTransitionCount);
  drive.run_until([&] { return drive.get(AutomatTransitionCount) != transitions; });
  // Up to the transition the slave has seen no step beyond that of its run-up, so the factor was
  // still the old one.
  EXPECT_LE(drive.largest_speed_change, 0.01001);
  drive.run(2500);
  EXPECT_NEAR(drive.slave_speed, 3.0, 1e-6);
  // The new factor comes in as one step at the start of the period, from speed 2 to speed 3.
  EXPECT_NEAR(drive.largest_speed_change, 1.0, 1e-6);
}

TEST(Automat, AnOnlineChangeInMode2WaitsForASlotWithAnAction) {
  AutomatBench drive;
  drive.program(1, {.slots = {{Slot::signal1, Slot::at_end, 1}}});
  // Belongs to the slot programmed just before. It is this action that lets the slot bring in a
  // change made under lock 2.
  drive.put(AutomatEventAction, 1);
  drive.start(1);
  for (const int factor : {2, 3}) {
    drive.put(AutomatLock, 2);
    drive.put(AutomatSlaveFactor, 1000 * factor);
    drive.put(AutomatLock, 0);
    drive.run(1500);
    // One or two periods have ended since the lock was lifted, and the slave still runs at the old
    // factor, one less than the new.
    EXPECT_NEAR(drive.slave_speed, factor - 1, 1e-6);
    drive.put(AutomatSetSignal, 1);
    // The slot acts at the end of the period, which comes within 1000 cycles of the signal.
    drive.run(1100);
    EXPECT_NEAR(drive.slave_speed, factor, 1e-6);
  }
}

TEST_P(EitherAutomat, AStateWithoutEventsRepeatsItsCam) {
  AutomatBench drive{GetParam()};
  ASSERT_EQ(download_profile(drive, 3, parabola), ok);
  drive.program(1, {.cam = 3, .master_factor = 2, .slave_factor = 3});
  drive.start(1);
  drive.run_to(1000);
  // The factors stretch the parabola to 2000 master and 1500 slave units. Halfway it has covered a
  // quarter of its height: 1500 / 4 = 375.
  EXPECT_NEAR(drive.slave, 375, 0.01);
  drive.run_to(6000);
  // Three full periods: 3 * 1500 = 4500.
  EXPECT_NEAR(drive.slave, 4500, 0.01);
  EXPECT_EQ(drive.get(AutomatTransitionCount), 3);
  EXPECT_EQ(drive.get(AutomatActualCamIndex), 3);
}

/// Profile 3 gets a new version while state 1 runs it, and the old one is freed while the slave
/// stands in the basis state; the new version of profile 4 may then be stored where it lay.
TEST(Automat, AStateRunsTheProfileThatItNamesAlsoWhereAnOldOneLay) {
  constexpr kvx10::CamProfileData line{1000, 1000, 1, {{{.A1 = 1.0f, .SectionEnd = 1000}}}};
  AutomatBench drive;
  ASSERT_EQ(download_profile(drive, 3, parabola), ok);
  ASSERT_EQ(download_profile(drive, 4, line), ok);
  drive.program(1, {.cam = 3, .slots = {{Slot::signal1, Slot::at_once, 0}}});
  drive.program(2, {.cam = 4});
  // The slot waits for the second signal, bit 1, so the first signal, which ends state 1, can't
  // also start state 2.
  drive.program_slots(0, {{Slot::signal1 + 1, Slot::at_once, 2}});
  drive.start(1);
  drive.run(100);
  ASSERT_EQ(download_profile(drive, 3, line), ok);
  drive.put(AutomatSetSignal, 0b01);
  drive.run(10);
  ASSERT_EQ(drive.get(AutomatActualState), 0);

  // State 1 no longer runs, so the parabola it held may be replaced now.
  ASSERT_EQ(download_profile(drive, 3, line), ok);
  ASSERT_EQ(download_profile(drive, 4, line), ok);
  drive.put(AutomatSetSignal, 0b10);
  drive.run(10);
  ASSERT_EQ(drive.get(AutomatActualState), 2);
  const double start = drive.slave;
  drive.run(200);
  // The line moves the slave 1:1 with the master. A leftover parabola would give about 22 units
  // over the same stretch.
  EXPECT_NEAR(drive.slave - start, 200, 1e-3);
}

TEST_P(EitherAutomat, ACompensationStartsAtTheStartPosition) {
  AutomatBench drive{GetParam()};
  drive.put(AutomatStartPosition, 1000);
  drive.put(AutomatMaxMasterSpeed, 1000);
  drive.program_slots(0, {{Slot::start_position, Slot::at_once, 1}});
  // With a slave factor of 0 the cam adds no movement, and the slave shows the compensation alone.
  drive.program(1, {.slave_factor = 0,
                    .mode = CompensationMode::OnlyCompensation,
                    .master_distance = 1000,
                    .slave_distance = 1000});
  drive.start(0);
  // The compensation spans master 1000 to 2000 and is symmetrical about its middle: 83.3 after a
  // quarter, 1000 - 83.3 = 916.7 after three. The twelfth of the distance after a quarter fits an
  // acceleration that rises evenly over the first quarter and falls evenly over the second.
  for (const auto& [master, slave] :
       {std::pair{1000, 0.0}, {1250, 83.3}, {1500, 500.0}, {1750, 916.7}, {2000, 1000.0}}) {
    drive.run_to(master);
    EXPECT_NEAR(drive.slave, slave, 0.1);
    // The type reads 1 during the compensation and 0 once the cam runs, here from master 2000 on.
    EXPECT_EQ(drive.get(AutomatActualCamType), master < 2000 ? 1 : 0);
  }
}

/// State 1 runs at 1:1 for 1000 units and leads to state 2, which runs at 1:2 for 1000.
void program_compensation(AutomatBench& drive, CompensationMode mode, int attribute) {
  drive.put(AutomatMaxMasterSpeed, 1000);
  drive.program(1, {.slots = {{Slot::signal1, attribute, 2}}});
  drive.program(
      2, {.slave_factor = 2000, .mode = mode, .master_distance = 3000, .slave_distance = 4500});
  // State 2 is still chosen here, so both limits apply to its compensation. 5000 units/s² are
  // 0.005 units per cycle in each cycle.
  drive.put(AutomatMaxSlaveAcceleration1, 5000);
  drive.put(AutomatMaxSlaveAcceleration2, 5000);
}

void await_cam(AutomatBench& drive) {
  // The state has to be awaited first: state 1 runs a cam too, so its type of 0 would end the
  // second wait at once.
  await_state(drive, 2);
  drive.run_until([&] { return drive.get(AutomatActualCamType) == 0; });
}

TEST_P(EitherAutomat, EveryCompensationLeadsSmoothlyOntoItsCam) {
  using enum CompensationMode;
  struct Place {
    double master, slave;
  };
  // Where the cam begins when the signal at master 400 acts at once, and at the state's end.
  const struct {
    CompensationMode mode;
    Place at_once, at_end;
  } cases[] = {
      {OnlyCompensation, {4000, 5500}, {4000, 5500}},
      {WithCam, {3000, 4000}, {3000, 4000}},
      {MasterLatch, {2900, 4000}, {3500, 4000}},
      {SlaveAbsolute, {4000, 4500}, {4000, 4500}},
      {SlaveLatch, {3000, 3899}, {3000, 4499}},
      {Direct, {3400, 4900}, {4000, 5500}},
      {SpeedByAcceleration, {600, 700}, {1200, 1300}},
      {SpeedByMasterDistance, {3400, 4900}, {4000, 5500}},
      {SpeedBySlaveDistance, {3400, 4900}, {4000, 5500}},
      {OnlineSpeed, {600, 700}, {1200, 1300}},
  };
  // For Direct, the signal at 400 gives 400 + 3000 = 3400 and 400 + 4500 = 4900, the state's end
  // 4000 and 5500. With SpeedByAcceleration the speed goes from 1 to 2 at 0.005 per cycle in 200
  // cycles, over which the slave covers 1.5 * 200 = 300: from 400 to master 600 and slave 700,
  // from 1000 to 1200 and 1300.
  for (const auto& [mode, at_once, at_end] : cases) {
    for (const int attribute : {Slot::at_once, Slot::at_end}) {
      SCOPED_TRACE(testing::Message() << "mode " << to_underlying(mode) << "/" << attribute);
      AutomatBench drive{GetParam()};
      program_compensation(drive, mode, attribute);
      // SlaveLatch needs the position of the slave under test, and the two automats report theirs
      // in different parameters.
      drive.put(AutomatSlaveLatchSource,
                GetParam() == Slave::Axis ? AutomatSlavePosition : VirtualAutomatSlavePosition);
      drive.start(1);
      // Stops one unit short, so that the signal is seen with the master at 400.
      drive.run_to(399);
      drive.largest_speed_change = 0;
      drive.put(AutomatSetSignal, 1);
      await_cam(drive);

      const Place expected = attribute == Slot::at_once ? at_once : at_end;
      const double slack = mode == OnlineSpeed ? 3 : 1;
      EXPECT_NEAR(drive.get(AutomatMasterOffset), expected.master, slack);
      EXPECT_NEAR(drive.get(AutomatSlaveOffset), expected.slave, slack);
      drive.run(10);
      EXPECT_NEAR(drive.slave_speed, 2.0, 1e-6);
      EXPECT_LE(drive.largest_speed_change, 0.007);
      EXPECT_THAT(drive.errors(), IsEmpty());
    }
  }
}

TEST(Automat, ACompensationCanBeLeftHalfwayForAnyOther) {
  for (unsigned first = 30; first <= 39; ++first) {
    for (unsigned second = 30; second <= 39; ++second) {
      SCOPED_TRACE(testing::Message() << first << " to " << second);
      // The loops take every pair of the ten modes, so each pair gets a bench of its own. The
      // first mode belongs to state 3, which runs before state 2 with the second.
      AutomatBench drive{Slave::VirtualAxis};
      program_compensation(drive, CompensationMode{second}, Slot::at_once);
      drive.program(3, {.slave_factor = 1500,
                        .mode = CompensationMode{first},
                        .master_distance = 2000,
                        .slave_distance = 2500,
                        .slots = {{Slot::signal1, Slot::at_once, 2}}});
      drive.put(AutomatMaxSlaveAcceleration1, 5000);
      // Replaces the slot that led from state 1 to state 2, so that the automat goes through state
      // 3 on its way.
      drive.program_slots(1, {{Slot::state_end, Slot::at_once, 3}});
      drive.start(1);
      drive.run_to(999);
      drive.largest_speed_change = 0;
      // Going from ratio 1 to 1.5 at 0.005 per cycle takes 100 cycles, so modes led by the
      // acceleration are halfway after 50. The assertion below makes sure that a compensation is
      // indeed being left.
      drive.run(50);
      ASSERT_EQ(drive.get(AutomatActualCamType), 1);
      drive.put(AutomatSetSignal, 1);
      await_cam(drive);
      drive.run(10);
      EXPECT_NEAR(drive.slave_speed, 2.0, 1e-6);
      EXPECT_LE(drive.largest_speed_change, 0.013);
    }
  }
}

TEST(Automat, ALeadInJoinsTheCamWithinItsPeriod) {
  using enum CompensationMode;
  for (const auto& [mode, origin] : {std::pair{OnlyCompensation, 4000}, {Direct, 3500}}) {
    AutomatBench drive;
    ASSERT_EQ(download_profile(drive, 1, parabola), ok);
    program_compensation(drive, mode, Slot::at_end);
    // These writes go to state 2, which program_compensation leaves chosen.
    drive.put(AutomatCamIndex, 1);
    drive.put(AutomatMasterFactor, 1);
    drive.put(AutomatSlaveFactor, 2);
    // At 500 units into the parabola, with a slave factor of 2, the cam's speed is 1, the same as
    // in state 1.
    drive.put(AutomatLeadInDistance, 500);
    drive.put(AutomatSetSignal, 1);
    drive.start(1);
    drive.run(2);
    drive.largest_speed_change = 0;
    await_cam(drive);
    // Direct places the cam's origin the lead-in ahead of the compensation's end: 1000 + 3000 -
    // 500 = 3500. OnlyCompensation keeps the origin at 4000, so there the slave joins the cam 500
    // units later.
    EXPECT_EQ(drive.get(AutomatMasterOffset), origin);
    EXPECT_EQ(drive.get(AutomatMasterDistance), 500);
    drive.run(100);
    EXPECT_LE(drive.largest_speed_change, 0.007);
  }
}

TEST(Automat, ACompensationShorterThanACycleDoesNotThrowTheSlaveOff) {
  AutomatBench drive;
  drive.program(1, {.slots = {{Slot::state_end, Slot::at_once, 2}}});
  // Both states run 1:1, so there is no speed to make up and the compensation has next to no
  // length.
  drive.program(2, {.mode = CompensationMode::SpeedByAcceleration});
  // A minimum above 0 could stretch the compensation, and the case to be tested would not arise.
  drive.put(AutomatMinMasterDistance, 0);
  drive.master_speed = 7;
  drive.start(1);
  drive.run(500);
  // 500 cycles at 7 units give 3500. The one speed change is the coupling at the start, from 0 to
  // 7.
  EXPECT_NEAR(drive.slave, 3500, 0.01);
  EXPECT_NEAR(drive.largest_speed_change, 7, 0.01);
}

TEST(Automat, DistanceLimitsAreReportedOnceAndBindOnlyAGear) {
  using enum CompensationMode;
  // The minimum of 3500 replaces the programmed 3000 for Direct, which puts the cam at 1000 + 3500
  // = 4500. SpeedByMasterDistance keeps to 3000 and ends at 4000.
  for (const auto& [mode, origin] : {std::pair{Direct, 4500}, {SpeedByMasterDistance, 4000}}) {
    AutomatBench drive;
    program_compensation(drive, mode, Slot::at_end);
    drive.put(AutomatMinMasterDistance, 3500);
    drive.put(AutomatMaxSlaveDistance, 4400);
    // The cam needs 2 units per cycle, or 2000 per second, so this limit is exceeded as well.
    drive.put(AutomatMaxSlaveSpeed, 1900);
    drive.put(AutomatMessageMode, gdv::MessageMode::LimitsAsWarning);
    drive.put(AutomatSetSignal, 1);
    drive.start(1);
    await_cam(drive);
    EXPECT_EQ(drive.get(AutomatMasterOffset), origin);
    // Two more periods pass, in which the messages must not come again.
    drive.run(2000);
    EXPECT_THAT(drive.errors(), testing::UnorderedElementsAre(
                                    DriveError{ErrorCode::CompensationMasterDistanceAtMinimum, 2},
                                    DriveError{ErrorCode::CompensationSlaveDistanceAtMaximum, 2},
                                    DriveError{ErrorCode::CompensationLimitsWarning, 2}));
  }
}

TEST(Automat, LongPeriodsKeepTheirResolution) {
  AutomatBench drive{Slave::VirtualAxis};
  // The factors give a ratio of exactly 2, so the slave's speed should not vary at all.
  drive.program(1, {.master_factor = 1'000'000'001, .slave_factor = 2'000'000'002});
  drive.master_speed = 999'983;
  drive.start(1);
  drive.run(2);
  drive.largest_speed_change = 0;
  // The master travels about 5 * 10^9 units, through more than four periods and beyond the range
  // of an int32. At a slave speed near 2 * 10^6 a float resolves steps of 0.125, far coarser than
  // the 0.001 allowed here.
  drive.run(5000);
  EXPECT_LE(drive.largest_speed_change, 1e-3);
}

TEST(Automat, AMasterBehindTheOriginHoldsTheSlaveUnlessTheProgrammeGoesOn) {
  const struct {
    std::vector<Slot> slots;
    FunctionMode mode;
    double slave;
  } cases[] = {
      {{}, {}, 0},
      {{}, FunctionMode::NegativeDistances, -2500},
      {{{Slot::negative_end, Slot::at_once, 1}}, {}, -2500},
  };
  // The master runs from 0 back to -2500. The slave stays at 0 if nothing is programmed for that
  // side, and follows if the function mode allows negative distances or if a slot leads on at the
  // negative end.
  for (const auto& [slots, mode, slave] : cases) {
    AutomatBench drive;
    drive.program(1, {.slots = slots});
    drive.put(AutomatFunctionMode, mode);
    drive.master_speed = -1;
    drive.start(1);
    drive.run_to(-2500);
    EXPECT_NEAR(drive.slave, slave, 1e-3);
  }
}

TEST(Automat, TheOnlineSpeedCanBeLeftBackwardsOrWhileTheMasterStutters) {
  for (const int type : {Slot::negative_end, Slot::signal1}) {
    AutomatBench drive;
    drive.program(2, {});
    drive.program(1, {.mode = CompensationMode::OnlineSpeed, .slots = {{type, Slot::at_once, 2}}});
    // 1000 units/s² add 0.001 per cycle, so the slave has reached a speed of 0.3 when the master
    // stops after 300 cycles.
    drive.put(AutomatMaxSlaveAcceleration1, 1000);
    drive.put(AutomatStartDistance, -1);
    drive.start(1);
    drive.run(300);
    drive.master_speed = 0;
    drive.run();
    drive.master_speed = -1;
    // Matters to the pass with signal1. In the other the state is left when the master gets back
    // behind the origin.
    drive.put(AutomatSetSignal, 1);
    await_state(drive, 2);
    drive.run(10);
    EXPECT_NEAR(drive.slave_speed, -1, 1e-6);
    // State 2 runs 1:1 and so at -1. Going there straight from 0.3 is a change of 1.3, and nothing
    // larger may occur.
    EXPECT_LE(drive.largest_speed_change, 1.31);
  }
}

TEST(Automat, AStartDistanceBeginsWithinThePeriodWithoutAJump) {
  // A distance of 600 starts the period 600 units in, so its origin lies at -600. 5000 is more
  // than the period and is cut to its length of 1000.
  for (const auto& [distance, origin] : {std::pair{600, -600}, {5000, -1000}}) {
    AutomatBench drive;
    drive.program(1, {});
    drive.put(AutomatStartDistance, distance);
    drive.start(1);
    drive.run();
    EXPECT_EQ(drive.get(AutomatMasterOffset), origin);
    drive.run(9);
    // After ten cycles the slave has moved 10 units: the distance skipped at the start doesn't
    // show in its position.
    EXPECT_NEAR(drive.slave, 10, 1e-3);
  }
}

TEST(Automat, ATriggerStartsTheNextStateWhereTheMasterWasAtItsEdge) {
  AutomatBench drive;
  drive.program(1, {});
  drive.program_slots(0, {{Slot::trigger1_rising, Slot::at_once, 1}});
  // Negative, so the edge is dated back. At 10 units per cycle 1300 stands for 1.3 cycles, or 13
  // units.
  drive.put(AutomatTrigger1Delay, -1300);
  drive.set(InputForceEnable, gdv::Input::Trigger1);
  drive.master_speed = 10;
  drive.start(0);
  drive.run_to(90);
  drive.set(InputForceValues, gdv::Input::Trigger1);
  // The edge is seen with the master at 100 and dated back to 100 - 13 = 87. The slave makes up
  // these 13 units at once.
  EXPECT_EQ(drive.get(AutomatMasterOffset), 87);
  EXPECT_NEAR(drive.slave, 13, 1e-3);
}

/// A state that waits for a trigger may be programmed while the automat, released by another
/// movement, runs on; an edge that came before latches master and slave at once. Whether another
/// state waited for a trigger from the start changes nothing of that.
TEST(Automat, ATriggerGivenToTheReleasedAutomatLatchesAsIfTriggersHadBeenWatchedAllAlong) {
  struct Latched {
    double master, slave;
  };
  std::vector<Latched> latched;
  const std::vector<Slot> to_state_2{{Slot::trigger1_rising, Slot::at_once, 2}};
  for (const bool another_waits : {true, false}) {
    SCOPED_TRACE(another_waits);
    AutomatBench drive;
    drive.put(AutomatSlaveLatchSource, AutomatSlavePosition);
    drive.put(AutomatMaxMasterSpeed, 1000);
    drive.put(AutomatMaxSlaveAcceleration1, 5000);
    drive.put(AutomatMaxSlaveAcceleration2, 5000);
    drive.program(1, {});
    drive.program(2, {.slave_factor = 2000,
                      .mode = CompensationMode::SlaveLatch,
                      .master_distance = 3000,
                      .slave_distance = 4500});
    // State 3 is not entered. Its slot is there so that one state waits for the trigger from the
    // start.
    if (another_waits) drive.program(3, {.slots = to_state_2});
    drive.put(AutomatTrigger1Delay, -1300);
    drive.set(InputForceEnable, gdv::Input::Trigger1);
    drive.master_speed = 10;
    drive.start(1);
    drive.run_to(300);
    // The move takes the axis from the automat, whose status falls to 1 while it goes on
    // computing.
    drive.set(StartAbsoluteMove, 0, 0);
    ASSERT_EQ(drive.get(AutomatStatus), 1);
    drive.set(InputForceValues, gdv::Input::Trigger1);
    // Puts the edge some cycles into the past before a slot of state 1 asks for it.
    drive.run(3);
    drive.program_slots(1, to_state_2);
    await_cam(drive);
    latched.push_back({drive.get(AutomatMasterOffset), drive.get(AutomatSlaveOffset)});
  }
  // Compared without tolerance: master and edge are the same in both passes, so any difference
  // would come from state 3's slot.
  EXPECT_EQ(latched[1].master, latched[0].master);
  EXPECT_EQ(latched[1].slave, latched[0].slave);
}

TEST(Automat, StartPositionsRecurWithTheirRelativePositions) {
  AutomatBench drive{Slave::Axis, 2300};
  drive.put(AutomatStartPosition, 100);
  drive.put(AutomatStartInterval, 1000);
  drive.put(AutomatRelativeStartPosition, 250);
  drive.program_slots(0, {{Slot::relative_start1, Slot::at_once, 1}});
  // A master factor of 100 makes the state short enough to be over well before the next start
  // position.
  drive.program(1, {.master_factor = 100, .slots = {{Slot::state_end, Slot::at_once, 0}}});
  drive.master_speed = 7;
  drive.start(0);
  // The start positions lie at 100, 1100, 2100 and so on. 2100 is already behind the master at the
  // start, so the first to be passed is 3100, and 250 further on state 1 begins. In steps of 7
  // from 2300 the master meets 3350 exactly but steps over 4350, and the origin is the position
  // itself in both cases.
  for (const int origin : {3350, 4350}) {
    await_state(drive, 1);
    EXPECT_EQ(drive.get(AutomatMasterOffset), origin);
    await_state(drive, 0);
  }
  // State 1 has run twice, at 1000 slave units each.
  EXPECT_NEAR(drive.slave, 2000, 1e-3);
}

/// The automat's own master passes the start position first, the basis state's master later.
TEST(Automat, StartPositionsBelongToTheMasterOfTheBasisState) {
  AutomatBench drive{Slave::Axis, 990};
  drive.put(AutomatStartPosition, 1000);
  drive.program(1, {.slots = {{Slot::state_end, Slot::at_once, 0}}});
  drive.program_slots(0, {{Slot::start_position, Slot::at_once, 1}});
  // program_slots has left the basis state chosen, so the master becomes that state's own.
  drive.put(AutomatStateMaster, UserInteger2);
  drive.set(UserInteger2, 0);
  drive.start(0);
  // The automat's own master goes from 990 past 1000 in this time, and this must start nothing.
  drive.run(50);
  EXPECT_EQ(drive.get(AutomatActualState), 0);

  // One short of the start position. The next value, 1001, passes it.
  drive.set(UserInteger2, 999);
  drive.run(5);
  EXPECT_EQ(drive.get(AutomatActualState), 0);
  drive.set(UserInteger2, 1001);
  drive.run(2);
  EXPECT_EQ(drive.get(AutomatActualState), 1);
}

/// The start positions see the master as the events of the cycle leave it, also where the master
/// or the additive master reads the automat's own event status. A master bound while the automat
/// runs keeps the distance to the next start position.
TEST(Automat, AStartPositionIsSeenInTheCycleOfAnEventThatMovesTheMaster) {
  struct Case {
    ParId source;
    bool bound_while_running;
    std::int32_t start_position;
  };
  // In the first case the master stands a little above 900, and 128 more take it past 1000. In the
  // second the event status is the whole master and goes from 0 past 100. In the third the master
  // is exchanged at 900, the 100 units left to the start position are kept, and 128 exceeds them.
  for (const auto& [source, bound_while_running, start_position] :
       {Case{AutomatAdditiveMaster, false, 1000},
        {AutomatMaster, false, 100},
        {AutomatMaster, true, 1000}}) {
    SCOPED_TRACE(testing::Message() << to_underlying(source) << " " << bound_while_running);
    AutomatBench drive;
    drive.put(AutomatStartPosition, start_position);
    drive.program_slots(
        0, {{Slot::trigger1_rising, Slot::at_end, 1}, {Slot::start_position, Slot::at_once, 1}});
    drive.program(1, {});
    drive.set(InputForceEnable, gdv::Input::Trigger1);
    if (!bound_while_running) drive.put(source, AutomatEventStatus);
    drive.start(0);
    drive.run_to(900);
    if (bound_while_running) drive.put(source, AutomatEventStatus);
    // Shows that binding the source alone doesn't count as passing the start position.
    drive.run(5);
    EXPECT_EQ(drive.get(AutomatActualState), 0);
    // The trigger's event adds 128 to the master, which passes the start position at once.
    drive.set(InputForceValues, gdv::Input::Trigger1);
    EXPECT_EQ(drive.get(AutomatActualState), 1);
  }
}

/// In any state the start positions follow the basis state's master, whichever master the state
/// that runs follows, also when the basis state is given a master of its own while the automat,
/// released by another movement, runs on.
TEST(Automat, StartPositionsFollowTheBasisStatesMasterWhileAnotherStateRuns) {
  enum class Own { BasisState, RunningState, BasisStateWhileRunning };
  // UserInteger2 stays at 0, so as the basis state's master it doesn't reach 1000. As state 1's
  // own master it has no say, and the automat's master passes the position.
  for (const auto& [own, passes] : {std::pair{Own::BasisState, false},
                                    {Own::RunningState, true},
                                    {Own::BasisStateWhileRunning, false}}) {
    SCOPED_TRACE(static_cast<int>(own));
    AutomatBench drive;
    drive.set(UserInteger2, 0);
    drive.put(AutomatStartPosition, 1000);
    drive.program(2, {});
    drive.program(1, {.slots = {{Slot::start_position, Slot::at_once, 2}}});
    if (own == Own::RunningState) drive.put(AutomatStateMaster, UserInteger2);
    // Besides clearing the slots this chooses state 0, so the next write of a state master goes to
    // the basis state, as does the one made later during the run.
    drive.program_slots(0, {});
    if (own == Own::BasisState) drive.put(AutomatStateMaster, UserInteger2);
    drive.start(1);
    drive.run_to(500);
    if (own == Own::BasisStateWhileRunning) {
      // The state master can't be written while the automat moves the axis, so the automat is
      // released first.
      drive.set(StartAbsoluteMove, 0, 0);
      ASSERT_EQ(drive.get(AutomatStatus), 1);
      drive.put(AutomatStateMaster, UserInteger2);
    }
    drive.run_to(1100);
    EXPECT_EQ(drive.get(AutomatActualState), passes ? 2 : 1);
  }
}

/// While a state follows a master of its own, the cycle keeps the automat's master's position,
/// which a change back to that master takes its speed from; also once the released automat's table
/// no longer names the state's master. The master turns back in between, so that a position kept
/// from before would make the change run the next state backwards, from its end.
TEST(Automat, AChangeBackToTheAutomatsMasterTakesItsSpeedOfTheLastCycle) {
  AutomatBench drive;
  drive.set(UserInteger2, 0);
  drive.program(3, {});
  // Makes a wrong direction visible: run backwards from its end, state 2 would reach state_end at
  // once and go on to state 3.
  drive.program(2, {.slots = {{Slot::state_end, Slot::at_once, 3}}});
  drive.program(1, {.slots = {{Slot::signal1, Slot::at_once, 2}}});
  drive.put(AutomatStateMaster, UserInteger2);
  drive.start(1);
  drive.run(100);
  drive.set(StartAbsoluteMove, 0, 0);
  ASSERT_EQ(drive.get(AutomatStatus), 1);
  drive.put(AutomatStateIndex, 1);
  // The running state goes on with UserInteger2, although the table no longer names it.
  drive.put(AutomatStateMaster, None);
  drive.master_speed = -1;
  // The master goes from about 100 back to about 50 and then forward by 10. Compared with a
  // position kept at 100 it would seem to run backwards, compared with the last cycle it runs
  // forwards.
  drive.run(50);
  drive.master_speed = 1;
  drive.run(10);
  drive.put(AutomatSetSignal, 1);
  drive.run(5);
  EXPECT_EQ(drive.get(AutomatActualState), 2);
}

/// Likewise when the basis state is entered again from a state that follows a master of its own,
/// and the automat's master is its event status.
TEST(Automat, AStartPositionIsSeenInTheCycleOfAnEventAlsoBackInTheBasisState) {
  AutomatBench drive;
  drive.put(AutomatMaster, AutomatEventStatus);
  drive.put(AutomatStartPosition, 100);
  drive.program_slots(
      0, {{Slot::trigger1_rising, Slot::at_end, 1}, {Slot::start_position, Slot::at_once, 2}});
  drive.program(1, {.slots = {{Slot::state_end, Slot::at_once, 0}}});
  // The automat's master, its event status, stands still here, so state 1 needs a moving master of
  // its own to reach its end.
  drive.put(AutomatStateMaster, UserInteger1);
  drive.program(2, {});
  drive.set(InputForceEnable, gdv::Input::Trigger1);
  drive.start(1);
  await_state(drive, 0);
  drive.run(5);
  ASSERT_EQ(drive.get(AutomatActualState), 0);
  drive.set(InputForceValues, gdv::Input::Trigger1);
  // The trigger's own slot would lead to state 1, but it acts at the end. The start position acts
  // at once and leads to state 2.
  EXPECT_EQ(drive.get(AutomatActualState), 2);
}

TEST_P(EitherAutomat, ACombinedEventNeedsBothAndACountEndsTheAutomat) {
  AutomatBench drive{GetParam()};
  drive.put(AutomatEventSource1, UserInteger2);
  // The first slot takes its condition from the two after it, a signal and a parameter that
  // differs from 0, and leads to state 1 when both have come.
  drive.program_slots(0, {{Slot::combined, Slot::at_once, 1},
                          {Slot::signal1 + 1, Slot::at_end, 0},
                          {Slot::event_par1, Slot::at_end, 0}});
  drive.program(1, {.slots = {{Slot::count, Slot::at_end, gdv::no_state}}});
  drive.put(AutomatInitialRepeatCount, 3);
  drive.start(0);
  drive.set(UserInteger2, 5);
  // The parameter alone must not be enough, however long it lasts.
  drive.run(10);
  EXPECT_EQ(drive.get(AutomatActualState), 0);
  drive.put(AutomatSetSignal, 0b0110);
  drive.run();
  EXPECT_EQ(drive.get(AutomatActualState), 1);
  // The signal of bit 1 was used up by the change of state. Bit 2, which no slot asked for, is
  // still set.
  EXPECT_EQ(drive.get(AutomatEventStatus), 0b0100);

  // Three repeats of 1000 units at one unit per cycle. The slave then stays at 3000 without an
  // actual state.
  EXPECT_EQ(await_state(drive, gdv::no_state), 3000);
  drive.run(10);
  EXPECT_NEAR(drive.slave, 3000, 1e-3);
  EXPECT_EQ(drive.get(AutomatStatus), 0);
}

TEST(Automat, AStateCanFollowAMasterOfItsOwn) {
  for (const auto mode : {CompensationMode::None, CompensationMode::Direct}) {
    AutomatBench drive;
    drive.program(1, {.slots = {{Slot::signal1, Slot::at_once, 2}}});
    drive.program(2, {.master_factor = 30000,
                      .slave_factor = 10000,
                      .mode = mode,
                      .master_distance = 300,
                      .slave_distance = 100});
    // Goes to state 2, which was programmed last.
    drive.put(AutomatStateMaster, VirtualPosition);
    drive.set(VirtualStartHoming, -5000);
    // 3000 units per second are 3 per cycle, and the ratio of 1:3 makes this a slave speed of 1,
    // as in state 1. The change between masters should therefore not be felt.
    drive.set(VirtualStartPositiveMove, 3000);
    drive.start(1);
    drive.run(100);
    drive.largest_speed_change = 0;
    drive.put(AutomatSetSignal, 1);
    drive.run(500);
    EXPECT_EQ(drive.get(AutomatActualState), 2);
    // The offset counts in the position of the virtual axis, which began at -5000. Taken from the
    // automat's own master it would lie above 0.
    EXPECT_LT(drive.get(AutomatMasterOffset), -4000);
    EXPECT_LE(drive.largest_speed_change, 1e-3);
  }
}

/// The speed of the automat's own master, which the state before did not follow, is known.
TEST(Automat, AStateCanGoBackToTheAutomatsOwnMaster) {
  AutomatBench drive;
  drive.program(1, {.master_factor = 30000,
                    .slave_factor = 10000,
                    .slots = {{Slot::signal1, Slot::at_once, 2}}});
  // Has to stand between the two program calls, since it is meant for state 1 and not for state 2.
  drive.put(AutomatStateMaster, VirtualPosition);
  drive.program(2,
                {.mode = CompensationMode::Direct, .master_distance = 300, .slave_distance = 300});
  drive.set(VirtualStartHoming, -5000);
  drive.set(VirtualStartPositiveMove, 3000);
  drive.start(1);
  drive.run(100);
  drive.largest_speed_change = 0;
  drive.put(AutomatSetSignal, 1);
  drive.run(500);
  EXPECT_EQ(drive.get(AutomatActualState), 2);
  // Both states move the slave at 1 per cycle, so a compensation begun with a wrong master speed
  // would show up here.
  EXPECT_LE(drive.largest_speed_change, 1e-3);
}

TEST(Automat, ItsSourcesCanBeExchangedWhileItRuns) {
  for (const ParId source : {AutomatAdditiveMaster, AutomatAdditiveSlave, AutomatMaster}) {
    AutomatBench drive;
    // A source that stands still at a large value: if its value were taken as movement at the
    // exchange, the slave would be thrown by 123456 units.
    drive.set(UserInteger2, 123456);
    start_gear(drive);
    // The slave is now at a speed of about 0.5, in the middle of its run-up.
    drive.run(50);
    drive.put(source, UserInteger2);
    drive.run(1000);
    EXPECT_LE(drive.largest_speed_change, 0.01001);
  }
}

TEST(Automat, AnAdditiveSlaveMovesTheSlaveWhileItIsBound) {
  AutomatBench drive;
  drive.program(1, {});
  drive.start(1);
  drive.run(10);
  // What the slave is behind by before the source is bound, so that the checks below measure the
  // source's share alone.
  const double lag = drive.master - drive.slave;
  drive.put(AutomatAdditiveSlave, UserInteger2);
  drive.set(UserInteger2, 500);
  drive.run(10);
  EXPECT_NEAR(drive.slave, drive.master - lag + 500, 1e-3);
  // Unbound before the parameter returns to 0, so the slave keeps the 500 units it has been given.
  drive.put(AutomatAdditiveSlave, 0);
  drive.set(UserInteger2, 0);
  drive.run(10);
  EXPECT_NEAR(drive.slave, drive.master - lag + 500, 1e-3);
}

TEST(Automat, ASlaveFactorSourceScalesTheCam) {
  AutomatBench drive;
  drive.set(UserReal1, 0.25);
  drive.put(AutomatSlaveFactorSource, UserReal1);
  drive.program(1, {});
  drive.start(1);
  drive.run_to(2400);
  EXPECT_NEAR(drive.slave, 600, 1e-3);

  // Without its source the cam runs on as with a source that reads 1.
  AutomatBench twin;
  twin.set(UserReal1, 0.25);
  twin.put(AutomatSlaveFactorSource, UserReal1);
  twin.program(1, {});
  twin.start(1);
  twin.run_to(2400);
  drive.put(AutomatSlaveFactorSource, 0);
  twin.set(UserReal1, 1.0);
  drive.run_to(3000);
  twin.run_to(3000);
  EXPECT_EQ(drive.slave, twin.slave);
}

TEST_P(EitherAutomat, FiveSectionEndsInARowAbortIt) {
  AutomatBench drive{GetParam()};
  drive.program(1, {.master_factor = 10, .slave_factor = 10});
  // With a period of 10 the master stands at 9, 18, 27, 36 and 45 after the first five cycles.
  // From the second cycle on each has passed a section end, four so far, so the automat still
  // runs. The sixth cycle, at 54, brings the fifth.
  drive.master_speed = 9;
  drive.start(1);
  drive.run(5);
  EXPECT_EQ(drive.get(AutomatStatus), 3);
  drive.run(100);
  EXPECT_THAT(drive.errors(), ElementsAre(DriveError{ErrorCode::TooManyCamChanges, 1}));
  // The axis's automat is released but goes on, while that of the virtual axis ends.
  EXPECT_EQ(drive.get(AutomatStatus), GetParam() == Slave::Axis ? 1 : 0);
  EXPECT_EQ(drive.slave_speed, 0);
}

TEST(Automat, AHaltReleasesTheAxisAndARestartCouplesItAgain) {
  AutomatBench drive;
  start_gear(drive);
  await_state(drive, 2);
  EXPECT_EQ(drive.get(AutomatStatus), 3);
  drive.set(HaltWithDeceleration, 10000);
  // From speed 2 at 0.01 per cycle the slave needs 200 cycles to stand still.
  drive.run(300);
  EXPECT_EQ(drive.get(AutomatStatus), 1);
  EXPECT_EQ(drive.slave_speed, 0);
  const double position = drive.get(AutomatSetPosition);
  drive.run(10);
  // The released automat goes on computing at speed 2, 20 units in ten cycles, while the axis
  // stands.
  EXPECT_EQ(drive.get(AutomatSetPosition), position + 20);

  drive.set(AutomatCommand, gdv::AutomatCommand::Restart);
  EXPECT_EQ(drive.get(AutomatStatus), 3);
  drive.run(10);
  // The restart couples the standing axis to the running automat in one step, from 0 to 2.
  EXPECT_NEAR(drive.largest_speed_change, 2, 1e-3);

  drive.set(AutomatCommand, gdv::AutomatCommand::Stop);
  EXPECT_EQ(drive.get(AutomatStatus), 0);
  EXPECT_EQ(drive.get(AutomatActualState), 255);
  // The wait changes nothing: once stopped, the automat has no state to take up again, so a
  // restart is refused.
  drive.run(100);
  EXPECT_EQ(drive.write(AutomatCommand, gdv::AutomatCommand::Restart),
            ErrorCode::RestartWithoutCamAutomat);

  // Without an actual state the signals still address the state entered last.
  drive.set(AutomatSetSignal, 1);
  // Takes back the signal set just before, which is why bit 0 is missing from the status checked
  // at the end.
  drive.set(AutomatResetSignal, 1);
  drive.set(AutomatReset, 255);
  drive.set(AutomatSetSignal, 2);
  EXPECT_EQ(drive.get(AutomatActualState), 255);
  EXPECT_EQ(drive.get(AutomatEventStatus), 2 | 1 << 10);
}

TEST(Automat, OnceStoppedItIsNoLongerComputed) {
  AutomatBench drive;
  start_gear(drive);
  await_state(drive, 2);
  drive.set(AutomatCommand, gdv::AutomatCommand::Stop);
  const double position = drive.get(AutomatSetPosition);
  drive.run(10);
  // Unlike after a halt, where the set position runs on, it stays where the stop left it.
  EXPECT_EQ(drive.get(AutomatSetPosition), position);
}

TEST(Automat, ANetworkMasterThatFallsSilentStopsTheAxis) {
  constexpr int stamped_position = 65;
  constexpr std::size_t stamp_offset = 8;
  AutomatBench drive;
  drive.set(DataPointType, stamped_position);
  drive.set(ReceiveChannel1Sender, 0, DataPointBitOffset);
  drive.put(AutomatMaster, ReceiveChannel1Position);
  drive.program(1, {});
  drive.start(1);
  for (std::uint16_t sample = 1; sample <= 100; ++sample) {
    // The counter serves as position and as stamp. One unit more per cycle gives a master speed of
    // 1, and a new stamp each cycle marks the position as fresh.
    store_le<std::int32_t>(drive.interface_memory, 0, sample);
    store_le(drive.interface_memory, stamp_offset, sample);
    drive.run();
  }
  EXPECT_NEAR(drive.slave_speed, 1, 1e-3);
  // Nothing is stored any more, so position and stamp stand still, and the automat must report it
  // and let go of the axis.
  drive.run(100);
  EXPECT_THAT(drive.errors(), ElementsAre(DriveError{ErrorCode::CamSetPositionsMissing, 1}));
  EXPECT_EQ(drive.slave_speed, 0);
  EXPECT_EQ(drive.get(AutomatStatus), 1);
}

/// A start clears the error flag of a master encoder in error, so that the encoder reports its
/// error once more and the coupling ends on it.
TEST(Automat, AStartReportsItsMastersEncoderErrorAgainAndEndsOnIt) {
  AutomatBench drive;
  drive.put(AutomatMaster, Encoder2Position);
  drive.program(1, {});
  // One cycle before any start is enough for the encoder to report its error for the first time.
  drive.run();
  const DriveError not_configured{ErrorCode::EncoderNotConfigured, 2};
  EXPECT_THAT(drive.errors(), ElementsAre(not_configured));
  // The second pass shows that each start clears the flag again. The list of errors holds those
  // since it was last read, so both passes expect the same two.
  for (int start = 0; start < 2; ++start) {
    drive.start(1);
    drive.run(3);
    EXPECT_THAT(drive.errors(),
                ElementsAre(not_configured, DriveError{ErrorCode::CamEncoderError, 1}));
    EXPECT_EQ(drive.get(AutomatStatus), 1);
  }
}

}  // namespace
}  // namespace kvx10::test
