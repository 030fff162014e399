// Offset and phase shifts of a slave that follows its drive's virtual axis 1:1,
// one unit to the drive unit, through the library, the NC manager and the
// software drive.

#include <algorithm>
#include <cmath>

#include <kvx10/dfb.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// Runs the offset and phasing blocks on a slave geared 1:1 to a running virtual axis and checks
// how far the slave's position moves against the master's. A test brings up the axis, starts the
// master, couples the slave, enables a block and starts its shift, then compares the lead with one
// noted earlier. The order matters: without a coupling the offset blocks stay Busy but not Valid,
// and MC_Phasing fails. Offset blocks exclude one another, and so do phasing blocks, while an
// offset and a phasing can run together. Several failure tests also read the generator mode back
// from the drive, where 0 shows that the generator was stopped.
struct Shifts : AxisRig {
  static constexpr float master_speed = 1000;  ///< [units/s]

  // TEST_F needs a default constructor, so this one delegates to the protected one. Drive may be
  // used here although it is declared further down, because constructor bodies and initialisers
  // see the complete class.
  Shifts() : Shifts(Drive::Software) {}

  /// The slave follows the running master 1:1.
  MC_GearIn_typ& couple() {
    // Tests that need the axis ready but uncoupled call make_ready() themselves and then follow(),
    // so that the axis is not made ready twice.
    make_ready();
    return follow();
  }

  /// The same for a slave that is ready.
  MC_GearIn_typ& follow() {
    run_master(Direction::Positive);
    return gear_in();
  }

  // Adds a new move at every call, so a second call with the other direction reverses a running
  // master. The ramp to 1000 units/s at 1e6 takes 1 ms, and the wait for InVelocity keeps it out
  // of what is measured later.
  void run_master(Direction direction) {
    auto& move = add(MC_MoveVelocity, {.Axis = &virtual_axis,
                                       .Velocity = master_speed,
                                       .Acceleration = 1e6f,
                                       .Deceleration = 1e6f,
                                       .Direction = direction});
    trigger(move);
    EXPECT_TRUE(run_until([&] { return move.InVelocity; }));
  }

  /// The same on a master with a period of 1000.
  void couple_to_periodic_master() {
    // The period is set before the master starts to move, and the slave couples last.
    make_ready();
    ASSERT_EQ(execute(MC_QX_InitModPos, {.Axis = &virtual_axis, .Period = 1000, .Factor = 1}),
              Outcome::done());
    follow();
  }

  // Couples to a master that already moves: at 1e5 the slave needs about 10 ms to reach 1000
  // units/s. It therefore engages with some lead that is not zero, which is why the tests compare
  // two readings of lead().
  MC_GearIn_typ& gear_in() {
    auto& gear = add(MC_GearIn, {.Master = &virtual_axis,
                                 .Slave = &axis,
                                 .RatioNumerator = 1,
                                 .RatioDenominator = 1,
                                 .Acceleration = 1e5f});
    trigger(gear);
    // An expectation and not an assertion, because a fatal gtest assertion can stand only in a
    // function that returns void. An error ends the wait as well, so that the message shows the
    // outcome.
    EXPECT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
    run_for(50ms);
    return gear;
  }

  /// The slave's lead over the master [units].
  [[nodiscard]] std::int32_t lead() const {
    // Both positions move at 1000 units/s, so their difference stays constant while the slave
    // follows 1:1, and a change in it is the shift. The two must be read in the same cycle, as
    // here.
    return axis.monitor.position - virtual_axis.monitor.position;
  }

  // From standstill to standstill these values take 250 / 500 + 500 / 5000 = 0.6 s. Tests
  // overwrite the inputs they vary before they enable the block.
  MC_QX_Offset_typ& offset(std::uint16_t shift_mode = shift_kind::absolute) {
    return add(MC_QX_Offset, {.Slave = &axis,
                              .Shift = 250,
                              .Velocity = 500,
                              .Acceleration = 5000,
                              .Mode = shift_mode::position,
                              .ShiftMode = shift_mode});
  }

  /// An offset within 200 to 400 of each period of the master.
  MC_QX_OffsetZone_typ& zone_offset() {
    // The master crosses the zone in 200 ms at its 1000 units/s, but in 100 ms at the
    // MasterMaxVelocity of 2000. A shift of 50 at 500 and 5000 takes 200 ms, all of it ramp, so it
    // does not fit in one pass at that limit.
    return add(MC_QX_OffsetZone, {.Slave = &axis,
                                  .Shift = 50,
                                  .Velocity = 500,
                                  .Acceleration = 5000,
                                  .ZoneStart = 200,
                                  .ZoneEnd = 400,
                                  .MasterMaxVelocity = 2000,
                                  .Mode = shift_mode::along_master});
  }

  /// Enables the block and waits until it has linked its generator.
  template <class Fb>
  void enable(Fb& fb) {
    fb.Enable = true;
    // The wait also ends on Error, so a caller that depends on success checks Valid itself. A
    // failed assertion here leaves this helper only, and the test goes on.
    ASSERT_TRUE(run_until([&] { return fb.Valid || fb.Error; })) << Outcome::of(fb);
  }

  /// A rising `StartShift`; the time until `ShiftAttained` [ms].
  template <class Fb>
  long shift(Fb& fb) {
    // The input has to be seen low for a cycle, or a second call would give no rising edge.
    fb.StartShift = false;
    run_cycles();
    fb.StartShift = true;
    const auto from = plc().now();
    // Waiting for ShiftStarted first keeps a ShiftAttained of the previous shift from being taken
    // for the end of this one. The time returned counts from the edge, so it includes what the
    // block needs to get the shift going.
    EXPECT_TRUE(run_until([&] { return fb.ShiftStarted || fb.Error; })) << Outcome::of(fb);
    EXPECT_TRUE(run_until([&] { return fb.ShiftAttained || fb.Error; })) << Outcome::of(fb);
    return milliseconds_since(from);
  }

  // Cut to whole milliseconds, in the time of the simulated PLC and not that of the host.
  long milliseconds_since(host::Duration from) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(plc().now() - from).count());
  }

  /// Disables the block and waits until it has stopped.
  template <class Fb>
  void disable(Fb& fb) {
    fb.Enable = false;
    ASSERT_TRUE(run_until([&] { return !fb.Busy; }));
  }

  /// A parameter of the drive function block that paces the shift of `fb`.
  template <class Fb>
  [[nodiscard]] static ParId generator(const Fb& fb, DfbPar par) {
    // Uses the block's MpgenIndex, so it is meant for a block that has been enabled and has linked
    // its generator.
    return dfb_par_id(par, first_library_dfb_instance + fb.MpgenIndex);
  }

 protected:
  enum class Drive : std::uint8_t { Software, Powerlink };

  // The drive is chosen before the axes are described. Both axes get a period of 0, and
  // master_units_factor sets the scale of the master alone, so the slave keeps a factor of 1.
  explicit Shifts(Drive drive, std::uint32_t master_units_factor = 1) {
    if (drive == Drive::Powerlink) use_emulated_drive();
    described.with_period(0, 1);
    use_virtual_axis().with_period(0, master_units_factor);
  }
};

/// A master of ten drive units to the unit.
struct ShiftsAlongAFinerMaster : Shifts {
  // Master and slave now differ in scale by ten, so a value wrongly converted with the master's
  // factor shows up as ten times too large or too small.
  ShiftsAlongAFinerMaster() : Shifts(Drive::Software, 10) {}
};

/// The same on the emulated POWERLINK drive, which can be made to refuse a parameter.
struct ShiftsOnAPowerlinkDrive : Shifts {
  ShiftsOnAPowerlinkDrive() : Shifts(Drive::Powerlink) {}
};

// The expected time follows from the limits: 100 ms up to 500 units/s covers 25 units, 400 ms at
// speed covers 200, and 100 ms down covers the last 25, which makes 250 units in 600 ms.
TEST_F(Shifts, AnOffsetMovesTheSlaveAheadOfTheMasterWithinItsLimits) {
  couple();
  const std::int32_t lead_before = lead();
  auto& fb = offset();
  enable(fb);
  EXPECT_FALSE(fb.ShiftAttained);
  EXPECT_NEAR(shift(fb), 600, 30);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 250, 1);
  EXPECT_FLOAT_EQ(fb.ActualShift, 250);
  EXPECT_TRUE(fb.Busy);

  // Disabling takes away the outputs but not the shift: ActualShift goes to 0 while the slave
  // keeps its 250 units of lead.
  fb.Enable = false;
  ASSERT_TRUE(run_until([&] { return !fb.Busy; }));
  run_for(100ms);
  EXPECT_NEAR(lead() - lead_before, 250, 1) << "the offset reached stays";
  EXPECT_FALSE(fb.Valid);
  EXPECT_EQ(fb.ActualShift, 0);
}

// The second start has the same Shift as the first and still moves: 10 + 10 = 20. An absolute
// shift would stay at 10.
TEST_F(Shifts, ARelativeShiftAddsToTheLastTarget) {
  couple();
  const std::int32_t lead_before = lead();
  auto& fb = offset(shift_kind::relative);
  fb.Shift = 10;
  enable(fb);
  shift(fb);
  shift(fb);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 20, 1);
  EXPECT_FLOAT_EQ(fb.ActualShift, 20);
}

// What ActualShift shows once the slave has been coupled again, for a shift of 250 made before: 0
// if the mode drops it, 250 if it keeps it.
struct KeptCase {
  std::uint16_t shift_mode;
  float shift_in_new_coupling;
};

struct ShiftsAcrossCouplings : Shifts, testing::WithParamInterface<KeptCase> {};

// The offset block stays enabled throughout. It loses Valid when the coupling goes and regains it
// with the next one, without a new edge at Enable.
TEST_P(ShiftsAcrossCouplings, ANewCouplingStartsWithoutTheShiftUnlessItIsKept) {
  auto& gear = couple();
  auto& fb = offset(GetParam().shift_mode);
  enable(fb);
  shift(fb);
  // A second offset is refused, and leaves the mode of the running one as it is.
  auto& refused = offset();
  // This one asks for the default absolute mode, which differs from the running block's in three
  // of the four cases, so a refused block that still wrote its mode would change the result below.
  refused.Enable = true;
  ASSERT_TRUE(run_until([&] { return refused.Error; }));
  EXPECT_EQ(refused.ErrorID, ErrorCode::OffsetShiftInProgress);
  refused.Enable = false;
  run_cycles(2);

  ASSERT_EQ(execute(MC_GearOut, {.Slave = &axis}), Outcome::done());
  EXPECT_EQ(await(gear), Outcome::aborted());
  run_for(100ms);
  EXPECT_FALSE(fb.Valid) << "without a coupling";
  EXPECT_TRUE(fb.Busy);
  gear_in();
  ASSERT_TRUE(run_until([&] { return fb.Valid; }));
  run_for(1s);
  const float kept = GetParam().shift_in_new_coupling;
  EXPECT_FLOAT_EQ(fb.ActualShift, kept);
  const std::int32_t lead_in_new_coupling = lead();
  run_for(200ms);
  EXPECT_NEAR(lead() - lead_in_new_coupling, 0, 1) << "the slave follows where it stands";

  // Back to no offset: only a kept shift has something to take back.
  const std::uint16_t mode = GetParam().shift_mode;
  // A relative shift takes back 250 with -250, an absolute one with the target 0. With nothing
  // kept, both come to 0 and the slave must not move, which shows that the old 250 is really
  // forgotten.
  const bool relative = mode == shift_kind::relative || mode == shift_kind::relative_kept;
  fb.Shift = relative ? -kept : 0;
  shift(fb);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_in_new_coupling, -kept, 1);
}

// The suite has no prefix, so the names come from the fixture and this function. gtest requires
// them to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, ShiftsAcrossCouplings,
                         testing::Values(KeptCase{shift_kind::absolute, 0},
                                         KeptCase{shift_kind::relative, 0},
                                         KeptCase{shift_kind::absolute_kept, 250},
                                         KeptCase{shift_kind::relative_kept, 250}),
                         [](const auto& info) {
                           return "ShiftMode" + std::to_string(info.param.shift_mode);
                         });

// The ramp to 100 units/s at 1000 takes 100 ms. The waits of 300 ms after each change of
// RunVelocity leave it behind, so that the second measured at speed gives 100 units.
TEST_F(Shifts, AnOffsetInTheSpeedModeRunsWhileRunVelocity) {
  couple();
  auto& fb = offset();
  fb.Mode = shift_mode::velocity;
  fb.Velocity = 100;
  fb.Acceleration = 1000;
  enable(fb);
  fb.StartShift = true;
  run_for(200ms);
  std::int32_t from = lead();
  run_for(200ms);
  EXPECT_NEAR(lead() - from, 0, 1) << "StartShift does nothing in this mode";

  fb.RunVelocity = true;
  run_for(300ms);
  from = lead();
  run_for(1s);
  EXPECT_NEAR(lead() - from, 100, 1);
  fb.RunVelocity = false;
  run_for(300ms);
  from = lead();
  run_for(200ms);
  EXPECT_NEAR(lead() - from, 0, 1);
  EXPECT_TRUE(fb.Valid);
}

// With a TargetParID the generator follows that drive value, and the block's values are in drive
// units, as they are given.
TEST_F(ShiftsAlongAFinerMaster, AShiftToATargetParIDIsPacedInDriveUnits) {
  couple();
  const std::int32_t lead_before = lead();
  // Creates a drive parameter with the id 4096 and gives it the value 100, which serves as the
  // target below.
  write_par(ParId::CreateFunctionBlock, std::uint16_t{4096});
  write_par(ParId{4096}, std::int32_t{100});
  auto& fb = offset();
  fb.Mode = shift_mode::along_master + shift_mode::master_paced;
  fb.TargetParID = ParId{4096};
  fb.MasterMaxVelocity = 20000;
  enable(fb);
  // No StartShift is given: the generator moves to the parameter's value by itself, and the
  // block's own Shift of 250 plays no part. The 20000 must arrive as it is, not multiplied by the
  // master's ten drive units.
  ASSERT_TRUE(fb.Valid);
  EXPECT_FLOAT_EQ(read_par<float>(generator(fb, DfbPar::MpgenMaxMasterSpeed)), 20000);
  ASSERT_TRUE(run_until([&] { return fb.ShiftAttained || fb.Error; })) << Outcome::of(fb);
  EXPECT_FLOAT_EQ(fb.ActualShift, 100);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 100, 1);
}

// The rising edge comes while there is no coupling and is used up. If it were remembered, the
// slave would jump into a shift as soon as it was coupled, so a full second is watched for that.
TEST_F(Shifts, AStartBeforeTheCouplingHasToFallAndRiseAgain) {
  make_ready();
  auto& fb = offset();
  fb.Enable = fb.StartShift = true;
  run_for(100ms);
  EXPECT_TRUE(fb.Busy);
  EXPECT_FALSE(fb.Valid) << "without a coupling";
  follow();
  ASSERT_TRUE(run_until([&] { return fb.Valid; }));
  const std::int32_t lead_before = lead();
  run_for(1s);
  EXPECT_FALSE(fb.ShiftStarted);
  EXPECT_NEAR(lead() - lead_before, 0, 1);
  shift(fb);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 250, 1);
}

TEST_F(Shifts, APhasingShiftsTheMasterThatTheSlaveFollows) {
  couple();
  const std::int32_t lead_before = lead();
  auto& fb = add(MC_QX_Phasing, {.Slave = &axis,
                                 .Shift = 100,
                                 .Velocity = 500,
                                 .Acceleration = 5000,
                                 .Mode = shift_mode::position});
  enable(fb);
  shift(fb);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 100, 1);
  EXPECT_FLOAT_EQ(fb.ActualShift, 100);
}

// The failed block must not disturb the lock or the generator of the first, which still reaches
// its full 250 afterwards. The phasing in between has no Shift and so adds nothing to the lead.
TEST_F(Shifts, ASecondShiftOfTheSameKindFailsAndTheFirstGoesOn) {
  couple();
  const std::int32_t lead_before = lead();
  auto& first = offset();
  enable(first);
  auto& second = offset();
  second.Enable = true;
  ASSERT_TRUE(run_until([&] { return second.Error; }));
  EXPECT_EQ(second.ErrorID, ErrorCode::OffsetShiftInProgress);
  auto& phasing =
      add(MC_QX_Phasing,
          {.Slave = &axis, .Velocity = 1, .Acceleration = 1, .Mode = shift_mode::position});
  enable(phasing);
  EXPECT_FALSE(phasing.Error) << "the other kind of shift";
  second.Enable = false;
  run_cycles(2);
  shift(first);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 250, 1);
}

TEST_F(Shifts, MCPhasingIsDoneWhenItsGeneratorHasReachedTheAbsoluteTarget) {
  couple();
  const std::int32_t lead_before = lead();
  auto& fb = add(MC_Phasing, {.Master = &virtual_axis,
                              .Slave = &axis,
                              .PhaseShift = 100,
                              .Velocity = 500,
                              .Acceleration = 5000});
  trigger(fb);
  const auto from = plc().now();
  EXPECT_TRUE(fb.Busy);
  ASSERT_EQ(await(fb), Outcome::done());
  // The time is 100 / 500 + 500 / 5000 = 0.3 s, counted from the trigger to Done.
  EXPECT_NEAR(std::chrono::duration_cast<std::chrono::milliseconds>(plc().now() - from).count(),
              300, 30);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 100, 1);

  // The same target again: done without moving; 0 takes the shift back.
  EXPECT_EQ(execute(fb), Outcome::done());
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 100, 1);
  fb.PhaseShift = 0;
  EXPECT_EQ(execute(fb), Outcome::done());
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 0, 1);
}

TEST_F(Shifts, MCPhasingTakesANewTargetWhileItsGeneratorMoves) {
  couple();
  const std::int32_t lead_before = lead();
  auto& fb = add(MC_Phasing, {.Master = &virtual_axis,
                              .Slave = &axis,
                              .PhaseShift = 400,
                              .Velocity = 500,
                              .Acceleration = 5000});
  trigger(fb);
  // After 200 ms the generator has covered up to 25 + 50 = 75 units, so the new target of 50 can
  // lie behind it. The result is 50 from the start of the coupling, not 50 more than the position
  // reached.
  run_for(200ms);
  fb.PhaseShift = 50;
  EXPECT_EQ(execute(fb), Outcome::done());
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 50, 1);
}

// Two blocks compete for the one phase lock at three moments: while MC_Phasing moves, while it
// shows Done, and after Execute has fallen. The lock is free in the last of these only.
TEST_F(Shifts, MCPhasingHoldsThePhaseLockUntilExecuteFalls) {
  couple();
  const std::int32_t lead_before = lead();
  auto& fb = add(MC_Phasing, {.Master = &virtual_axis,
                              .Slave = &axis,
                              .PhaseShift = 100,
                              .Velocity = 500,
                              .Acceleration = 5000});
  auto& other = add(MC_QX_Phasing, {.Slave = &axis,
                                    .Shift = 10,
                                    .Velocity = 500,
                                    .Acceleration = 5000,
                                    .Mode = shift_mode::position});
  trigger(fb);
  run_for(100ms);
  ASSERT_TRUE(fb.Busy);
  other.Enable = true;
  ASSERT_TRUE(run_until([&] { return other.Error; }));
  EXPECT_EQ(other.ErrorID, ErrorCode::PhaseShiftInProgress);
  EXPECT_EQ(await(fb), Outcome::done()) << "the running one goes on";
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 100, 1);

  // Enable has to fall so that the old Error goes. Otherwise the next wait would end at once on it
  // and prove nothing about the state at Done.
  other.Enable = false;
  run_cycles(2);
  other.Enable = true;
  ASSERT_TRUE(run_until([&] { return other.Error; }));
  EXPECT_EQ(other.ErrorID, ErrorCode::PhaseShiftInProgress) << "while Done shows";
  EXPECT_TRUE(fb.Done);

  fb.Execute = false;
  other.Enable = false;
  run_cycles(2);
  EXPECT_FALSE(fb.Done);
  enable(other);
  EXPECT_TRUE(other.Valid);
}

// Execute falls 100 ms into a shift of about 300 ms. The block must stay Busy to the end and then
// show Done for a single call, since Execute is already low by then.
TEST_F(Shifts, MCPhasingReachesItsTargetAfterExecuteHasFallen) {
  couple();
  const std::int32_t lead_before = lead();
  auto& fb = add(MC_Phasing, {.Master = &virtual_axis,
                              .Slave = &axis,
                              .PhaseShift = 100,
                              .Velocity = 500,
                              .Acceleration = 5000});
  fb.Execute = true;
  int calls_busy = 0;
  int calls_done = 0;
  bool busy_until_done = true;
  each_cycle([&] {
    // Once Done has been seen, calls_done keeps the condition true, so a gap is noticed only
    // between the start and Done.
    busy_until_done &= fb.Busy || fb.Done || calls_done > 0;
    calls_busy += fb.Busy;
    calls_done += fb.Done;
  });
  run_for(100ms);
  fb.Execute = false;
  run_for(1s);
  EXPECT_TRUE(busy_until_done);
  EXPECT_GT(calls_busy, 250);
  EXPECT_EQ(calls_done, 1);
  EXPECT_FALSE(fb.Busy || fb.Done || fb.Error);
  EXPECT_NEAR(lead() - lead_before, 100, 1);
  // The phase lock is free again.
  auto& other =
      add(MC_QX_Phasing,
          {.Slave = &axis, .Velocity = 1, .Acceleration = 1, .Mode = shift_mode::position});
  enable(other);
  EXPECT_TRUE(other.Valid);
}

// MC_Phasing fails at once without a coupling, whereas the enabled offset block waits for one.
// Against a running phasing block it fails too, and that block stays Valid.
TEST_F(Shifts, MCPhasingNeedsACouplingAndThePhaseLock) {
  make_ready();
  EXPECT_EQ(execute(MC_Phasing,
                    {.Master = &virtual_axis, .Slave = &axis, .Velocity = 1, .Acceleration = 1}),
            Outcome::failed(ErrorCode::MovementNotAllowed));
  follow();
  auto& running =
      add(MC_QX_Phasing,
          {.Slave = &axis, .Velocity = 1, .Acceleration = 1, .Mode = shift_mode::position});
  enable(running);
  EXPECT_EQ(execute(MC_Phasing,
                    {.Master = &virtual_axis, .Slave = &axis, .Velocity = 1, .Acceleration = 1}),
            Outcome::failed(ErrorCode::PhaseShiftInProgress));
  run_cycles(5);
  EXPECT_TRUE(running.Valid);
  EXPECT_FALSE(running.Error);
}

TEST_F(Shifts, AZoneOffsetMovesOnlyWhileTheMasterIsWithinTheZone) {
  couple_to_periodic_master();
  auto& fb = zone_offset();
  enable(fb);
  const std::int32_t lead_before = lead();
  std::int32_t last_lead = lead_before;
  int changes_outside = 0;
  int changes_inside = 0;
  // Counts the cycles in which the lead changes, by the master's place in its period. The window
  // is 5 units wider than the zone on both sides, which is 5 ms of travel at 1000 units/s.
  each_cycle([&] {
    const std::int32_t now = lead();
    if (now != last_lead) {
      const std::int32_t in_period = virtual_axis.monitor.position % 1000;
      (in_period >= 195 && in_period <= 405 ? changes_inside : changes_outside)++;
    }
    last_lead = now;
  });
  // The master needs 1 s for a period, so more than 2000 ms means that the shift was spread over
  // several passes of the zone.
  EXPECT_GT(shift(fb), 2000) << "one zone pass at the master speed limit is too short for it";
  EXPECT_NEAR(fb.ActualOffset, 50, 0.1);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 50, 1);
  EXPECT_GT(changes_inside, 0);
  EXPECT_EQ(changes_outside, 0);
}

// This master has no period, so the block gets the length of its interval from MasterInterval.
TEST_F(Shifts, AZoneOffsetCanBeMeasuredOnTheAutomatsSlavePosition) {
  couple();
  auto& fb = zone_offset();
  fb.Mode = 0;
  fb.MasterInterval = 1000;
  enable(fb);
  const std::int32_t lead_before = lead();
  shift(fb);
  EXPECT_NEAR(fb.ActualOffset, 50, 0.1);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 50, 1);
}

// The zone offset leaves out the limits that the generator has already, so it has to know what
// the other offset blocks have sent it.
TEST_F(Shifts, AZoneOffsetSendsTheLimitsThatAnotherOffsetHasChanged) {
  couple_to_periodic_master();
  auto& zone = zone_offset();
  enable(zone);
  shift(zone);
  // Taken while the zone offset holds its generator. The id is read again after the other block
  // has run, so the test relies on both using the same generator.
  const ParId max_speed = generator(zone, DfbPar::MpgenMaxSpeed);

  // A second start with the same limits sends the target only.
  writes.clear();
  zone.Shift = 80;
  shift(zone);
  // Without this check the loop would also pass if nothing had been sent at all.
  ASSERT_FALSE(writes.empty());
  for (const DriveWrite& write : writes) {
    EXPECT_EQ(write.par_id,
              dfb_par_id(DfbPar::VarInteger0, first_library_dfb_instance + zone.VarIndex));
  }
  disable(zone);

  auto& other = offset();
  other.Shift = 90;
  other.Velocity = 100;
  enable(other);
  shift(other);
  disable(other);
  // The other offset has left 100 in the generator. If the zone offset trusted what it had sent
  // itself, it would leave its 500 out and run at 100.
  EXPECT_FLOAT_EQ(read_par<float>(max_speed), 100);

  enable(zone);
  shift(zone);
  EXPECT_FLOAT_EQ(read_par<float>(max_speed), 500) << "the zone offset's own velocity";
}

// The zone is 100 long in both cases. One starts at 1200, past the end of an interval of 1000; the
// other has a valid zone, but its interval of 1e10 exceeds the 32-bit range of about 2.1e9.
struct ZoneCase {
  const char* name;
  float zone_start;
  float master_interval;
};

struct ZonesBeyondTheInterval : Shifts, testing::WithParamInterface<ZoneCase> {};

TEST_P(ZonesBeyondTheInterval, StopTheGeneratorAndFail) {
  couple();
  auto& fb = add(MC_QX_OffsetZone, {.Slave = &axis,
                                    .Shift = 50,
                                    .Velocity = 500,
                                    .Acceleration = 5000,
                                    .ZoneStart = GetParam().zone_start,
                                    .ZoneEnd = GetParam().zone_start + 100,
                                    .MasterInterval = GetParam().master_interval});
  fb.Enable = true;
  fb.StartShift = true;
  ASSERT_TRUE(run_until([&] { return fb.Error; }));
  EXPECT_EQ(fb.ErrorID, ErrorCode::InvalidInput);
  EXPECT_EQ(read_par<std::uint16_t>(generator(fb, DfbPar::MpgenMode)), 0) << "generator mode";
}

INSTANTIATE_TEST_SUITE_P(, ZonesBeyondTheInterval,
                         testing::Values(ZoneCase{"StartBeyondTheInterval", 1200, 1000},
                                         ZoneCase{"IntervalBeyond32Bits", 200, 1e10f}),
                         [](const auto& info) { return std::string{info.param.name}; });

TEST_F(Shifts, AnOffsetVelocityRunsTheOffsetAtTheSpeedThatTheCyclicDataGives) {
  couple();
  auto& fb = add(MC_QX_OffsetVelocity, {.Slave = &axis, .Velocity = 100, .Acceleration = 1000});
  fb.Enable = true;
  ASSERT_TRUE(run_until([&] { return fb.InVelocity || fb.Error; })) << Outcome::of(fb);
  std::int32_t from = lead();
  run_for(1s);
  EXPECT_NEAR(lead() - from, 100, 1);

  const std::size_t lists_before = writes.size();
  fb.Velocity = 200;
  // InVelocity has to drop for the new speed first, or the wait after it would end on the value
  // from before.
  run_cycles();
  EXPECT_FALSE(fb.InVelocity);
  ASSERT_TRUE(run_until([&] { return fb.InVelocity || fb.Error; })) << Outcome::of(fb);
  EXPECT_EQ(writes.size(), lists_before) << "no parameter list";
  from = lead();
  run_for(1s);
  EXPECT_NEAR(lead() - from, 200, 1);

  // A new acceleration goes in a list, and the offset runs on meanwhile.
  writes.clear();
  fb.Acceleration = 2000;
  // The measured second starts with the change itself, so a stop while the list is on its way
  // would show as less than 200 units.
  from = lead();
  run_for(1s);
  EXPECT_NEAR(lead() - from, 200, 1);
  EXPECT_TRUE(std::ranges::any_of(writes, [&](const DriveWrite& write) {
    return write.par_id == generator(fb, DfbPar::MpgenMaxAcceleration) && write.real() == 2000;
  }));
  EXPECT_TRUE(fb.InVelocity);

  fb.Enable = false;
  ASSERT_TRUE(run_until([&] { return !fb.Busy; }));
  from = lead();
  run_for(200ms);
  EXPECT_NEAR(lead() - from, 0, 1) << "the offset stays";
}

// The parameter holds 1 and Velocity stays positive, yet the slave falls back by 100 units in a
// second.
TEST_F(Shifts, AnOffsetVelocityTakesItsDirectionFromTheDrive) {
  couple();
  write_par(ParId::CreateFunctionBlock, std::uint16_t{4096});
  write_par(ParId{4096}, std::int32_t{1});
  auto& fb =
      add(MC_QX_OffsetVelocity,
          {.Slave = &axis, .Velocity = 100, .Acceleration = 1000, .NegativeParID = ParId{4096}});
  fb.Enable = true;
  ASSERT_TRUE(run_until([&] { return fb.InVelocity || fb.Error; })) << Outcome::of(fb);
  run_for(200ms);
  const std::int32_t from = lead();
  run_for(1s);
  EXPECT_NEAR(lead() - from, -100, 1);
}

// The refused read makes the block fail with the general list error, not with the drive's own
// code. The generator must have been stopped by then, or the slave would drift on with no block in
// charge of it.
TEST_F(ShiftsOnAPowerlinkDrive, AnOffsetVelocityWhoseReadsTheDriveRefusesStopsItsGeneratorFirst) {
  couple();
  drive().refuse(ParId::FromDriveParId, ErrorCode::ParameterOutOfRange);
  auto& fb = add(MC_QX_OffsetVelocity, {.Slave = &axis, .Velocity = 100, .Acceleration = 1000});
  fb.Enable = true;
  ASSERT_TRUE(run_until([&] { return fb.Error; }));
  EXPECT_EQ(fb.ErrorID, ErrorCode::ParListTransferFailed);
  drive().faults.answers.clear();
  EXPECT_EQ(read_par<std::uint16_t>(generator(fb, DfbPar::MpgenMode)), 0) << "generator mode";
  const std::int32_t from = lead();
  run_for(200ms);
  EXPECT_NEAR(lead() - from, 0, 1) << "the offset stays";
}

TEST_F(Shifts, AnOffsetVelocityBesideAnOffsetFails) {
  couple();
  auto& running = offset();
  enable(running);
  auto& fb = add(MC_QX_OffsetVelocity, {.Slave = &axis, .Velocity = 100, .Acceleration = 1000});
  fb.Enable = true;
  ASSERT_TRUE(run_until([&] { return fb.Error; }));
  EXPECT_EQ(fb.ErrorID, ErrorCode::OffsetShiftInProgress);
  shift(running);
  EXPECT_FLOAT_EQ(running.ActualShift, 250);
}

struct RefusedInput {
  const char* name;
  MC_QX_Offset_typ inputs;
};

struct ShiftInputs : Shifts, testing::WithParamInterface<RefusedInput> {};

TEST_P(ShiftInputs, AreRefusedAtTheEdge) {
  make_ready();
  // The parameters are built before any fixture exists, so the slave can be filled in only here,
  // on a copy.
  auto inputs = GetParam().inputs;
  inputs.Slave = &axis;
  // The slave is not coupled. A block that accepted its inputs would wait for a coupling, so the
  // failure shows that they are checked before that.
  EXPECT_EQ(execute(MC_QX_Offset, inputs), Outcome::failed(ErrorCode::InvalidInput));
}

INSTANTIATE_TEST_SUITE_P(
    , ShiftInputs,
    testing::Values(RefusedInput{"ShiftMode4", {.Mode = 1, .ShiftMode = 4}},
                    RefusedInput{"Mode5", {.Mode = 5}}, RefusedInput{"Mode257", {.Mode = 257}},
                    RefusedInput{"MasterDistanceNaN", {.MasterDistance = NAN, .Mode = 3}}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST_F(Shifts, MCPhasingAndTheZoneOffsetRefuseValuesThatTheDriveCannotTakeAtTheEdge) {
  make_ready();
  // 1e10 does not fit in 32 bits, and NaN and infinity have no integer value. The comparison is by
  // the error, without a coupling, so nothing has to reach the generator first.
  for (const float phase_shift : {1e10f, NAN, INFINITY}) {
    EXPECT_EQ(execute(MC_Phasing, {.Master = &virtual_axis,
                                   .Slave = &axis,
                                   .PhaseShift = phase_shift,
                                   .Velocity = 1,
                                   .Acceleration = 1}),
              Outcome::failed(ErrorCode::InvalidInput))
        << phase_shift;
  }
  EXPECT_EQ(execute(MC_QX_OffsetZone,
                    {.Slave = &axis, .Velocity = 1, .Acceleration = 1, .MasterInterval = NAN}),
            Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(Shifts, PhasingRefusesTheModesAlongTheMaster) {
  make_ready();
  EXPECT_EQ(execute(MC_QX_Phasing, {.Slave = &axis, .Mode = 258}),
            Outcome::failed(ErrorCode::InvalidInput));
}

struct RefusedShift {
  const char* name;
  float velocity;  ///< [units/s]
  float shift;     ///< [units]
};

struct RefusedShifts : Shifts, testing::WithParamInterface<RefusedShift> {};

// A list that fails sends the stop from its own wait, which must take the list again.
TEST_P(RefusedShifts, StopTheGeneratorAndFail) {
  // Unlike the inputs refused at the edge, these values need a coupled slave, because they fail
  // when the shift is to be sent and the generator is already linked.
  couple();
  auto& fb = offset();
  fb.Velocity = GetParam().velocity;
  fb.Shift = GetParam().shift;
  fb.Enable = true;
  fb.StartShift = true;
  ASSERT_TRUE(run_until([&] { return fb.Error; })) << Outcome::of(fb);
  EXPECT_EQ(fb.ErrorID, ErrorCode::InvalidInput);
  EXPECT_EQ(read_par<std::uint16_t>(generator(fb, DfbPar::MpgenMode)), 0) << "generator mode";
  fb.Enable = false;
  run_cycles(2);
  EXPECT_FALSE(fb.Error);
  // The lock has been given back: another offset block may run.
  auto& next = offset();
  enable(next);
  EXPECT_TRUE(next.Valid);
}

INSTANTIATE_TEST_SUITE_P(, RefusedShifts,
                         testing::Values(RefusedShift{"NoVelocity", 0, 250},
                                         RefusedShift{"ShiftBeyond32Bits", 500, 1e10f},
                                         RefusedShift{"ShiftNaN", 500, NAN}),
                         [](const auto& info) { return std::string{info.param.name}; });

TEST_F(ShiftsOnAPowerlinkDrive, AStopThatTheDriveRefusesEndsTheBlockWithTheError) {
  couple();
  auto& fb = offset();
  enable(fb);
  ASSERT_TRUE(fb.Valid);
  drive().refuse(generator(fb, DfbPar::MpgenMode), ErrorCode::ParameterOutOfRange);
  fb.Enable = false;
  // Enable is already low, so the error shows only briefly before it clears. The wait must end
  // while it shows, and it also ends if the block stops without one.
  ASSERT_TRUE(run_until([&] { return fb.Error || !fb.Busy; }));
  EXPECT_EQ(fb.ErrorID, ErrorCode::InvalidInput);
  run_cycles();
  EXPECT_FALSE(fb.Busy || fb.Error) << "without Enable the error goes";
}

struct BackwardMasters : Shifts, testing::WithParamInterface<std::uint16_t> {};

// Without a maximum master speed the generator is paced by the speed of the axis that carries
// the shift, whichever way it runs.
TEST_P(BackwardMasters, PaceAShiftByTheirSpeed) {
  // The master first runs forwards for the coupling and is then reversed under it. The speed is
  // about -1000 from then on, but the limit read from the drive must be +1000, as offset() gives
  // no MasterMaxVelocity.
  couple();
  run_master(Direction::Negative);
  auto& fb = offset();
  fb.Mode = GetParam();
  enable(fb);
  ASSERT_TRUE(fb.Valid);
  EXPECT_NEAR(read_par<float>(generator(fb, DfbPar::MpgenMaxMasterSpeed)), master_speed, 1);
}

INSTANTIATE_TEST_SUITE_P(, BackwardMasters,
                         testing::Values(shift_mode::master_paced,
                                         shift_mode::along_master + shift_mode::master_paced),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

TEST_F(Shifts, AChangedModeWhileEnabledStopsTheGeneratorFirst) {
  couple();
  auto& fb = offset();
  enable(fb);
  // While the list of a shift is on its way: the stop waits for its end.
  fb.StartShift = true;
  run_cycles();
  fb.Mode = shift_mode::master_paced;
  ASSERT_TRUE(run_until([&] { return fb.Error; }));
  EXPECT_EQ(fb.ErrorID, ErrorCode::InputChangedWhileEnabled);
  const ParId mode = dfb_par_id(DfbPar::MpgenMode, first_library_dfb_instance + fb.MpgenIndex);
  EXPECT_EQ(read_par<std::uint16_t>(mode), 0) << "generator mode";
}

}  // namespace
}  // namespace kvx10::test
