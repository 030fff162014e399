// Offset and phase shifts of a slave that follows its drive's virtual axis 1:1,
// one unit to the drive unit, through the library, the NC manager and the
// software drive.

#include <cmath>

#include <kvx10/dfb.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

struct Shifts : AxisRig {
  static constexpr float master_speed = 1000;  ///< [units/s]

  Shifts() {
    described.with_period(0, 1);
    use_virtual_axis().with_period(0, 1);
  }

  /// The slave follows the running master 1:1.
  MC_GearIn_typ& couple() {
    make_ready();
    return follow();
  }

  /// The same for a slave that is ready.
  MC_GearIn_typ& follow() {
    auto& move = add(MC_MoveVelocity, {.Axis = &virtual_axis,
                                       .Velocity = master_speed,
                                       .Acceleration = 1e6f,
                                       .Deceleration = 1e6f});
    trigger(move);
    EXPECT_TRUE(run_until([&] { return move.InVelocity; }));
    return gear_in();
  }

  MC_GearIn_typ& gear_in() {
    auto& gear = add(MC_GearIn, {.Master = &virtual_axis,
                                 .Slave = &axis,
                                 .RatioNumerator = 1,
                                 .RatioDenominator = 1,
                                 .Acceleration = 1e5f});
    trigger(gear);
    EXPECT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
    run_for(50ms);
    return gear;
  }

  /// The slave's lead over the master [units].
  [[nodiscard]] std::int32_t lead() const {
    return axis.monitor.position - virtual_axis.monitor.position;
  }

  MC_QX_Offset_typ& offset(std::uint16_t shift_mode = shift_kind::absolute) {
    return add(MC_QX_Offset, {.Slave = &axis,
                              .Shift = 250,
                              .Velocity = 500,
                              .Acceleration = 5000,
                              .Mode = shift_mode::position,
                              .ShiftMode = shift_mode});
  }

  /// Enables the block and waits until it has linked its generator.
  template <class Fb>
  void enable(Fb& fb) {
    fb.Enable = true;
    ASSERT_TRUE(run_until([&] { return fb.Valid || fb.Error; })) << Outcome::of(fb);
  }

  /// A rising `StartShift`; the time until `ShiftAttained` [ms].
  template <class Fb>
  long shift(Fb& fb) {
    fb.StartShift = false;
    run_cycles();
    fb.StartShift = true;
    const auto from = plc().now();
    EXPECT_TRUE(run_until([&] { return fb.ShiftStarted || fb.Error; })) << Outcome::of(fb);
    EXPECT_TRUE(run_until([&] { return fb.ShiftAttained || fb.Error; })) << Outcome::of(fb);
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(plc().now() - from).count());
  }
};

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

  fb.Enable = false;
  ASSERT_TRUE(run_until([&] { return !fb.Busy; }));
  run_for(100ms);
  EXPECT_NEAR(lead() - lead_before, 250, 1) << "the offset reached stays";
  EXPECT_FALSE(fb.Valid);
  EXPECT_EQ(fb.ActualShift, 0);
}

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

struct KeptCase {
  std::uint16_t shift_mode;
  float shift_in_new_coupling;
};

struct ShiftsAcrossCouplings : Shifts, testing::WithParamInterface<KeptCase> {};

TEST_P(ShiftsAcrossCouplings, ANewCouplingStartsWithoutTheShiftUnlessItIsKept) {
  auto& gear = couple();
  auto& fb = offset(GetParam().shift_mode);
  enable(fb);
  shift(fb);
  ASSERT_EQ(execute(MC_GearOut, {.Slave = &axis}), Outcome::done());
  EXPECT_EQ(await(gear), Outcome::aborted());
  run_for(100ms);
  EXPECT_FALSE(fb.Valid) << "without a coupling";
  EXPECT_TRUE(fb.Busy);
  gear_in();
  ASSERT_TRUE(run_until([&] { return fb.Valid; }));
  run_for(1s);
  EXPECT_FLOAT_EQ(fb.ActualShift, GetParam().shift_in_new_coupling);
  const std::int32_t lead_in_new_coupling = lead();
  run_for(200ms);
  EXPECT_NEAR(lead() - lead_in_new_coupling, 0, 1);
}

INSTANTIATE_TEST_SUITE_P(, ShiftsAcrossCouplings,
                         testing::Values(KeptCase{shift_kind::absolute, 0},
                                         KeptCase{shift_kind::absolute_kept, 250}),
                         [](const auto& info) {
                           return "ShiftMode" + std::to_string(info.param.shift_mode);
                         });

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
  run_for(200ms);
  fb.PhaseShift = 50;
  EXPECT_EQ(execute(fb), Outcome::done());
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 50, 1);
}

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
  make_ready();
  ASSERT_EQ(execute(MC_QX_InitModPos, {.Axis = &virtual_axis, .Period = 1000, .Factor = 1}),
            Outcome::done());
  follow();
  auto& fb = add(MC_QX_OffsetZone, {.Slave = &axis,
                                    .Shift = 50,
                                    .Velocity = 500,
                                    .Acceleration = 5000,
                                    .ZoneStart = 200,
                                    .ZoneEnd = 400,
                                    .MasterMaxVelocity = 2000,
                                    .Mode = shift_mode::along_master});
  enable(fb);
  const std::int32_t lead_before = lead();
  std::int32_t last_lead = lead_before;
  int changes_outside = 0;
  int changes_inside = 0;
  each_cycle([&] {
    const std::int32_t now = lead();
    if (now != last_lead) {
      const std::int32_t in_period = virtual_axis.monitor.position % 1000;
      (in_period >= 195 && in_period <= 405 ? changes_inside : changes_outside)++;
    }
    last_lead = now;
  });
  shift(fb);
  EXPECT_NEAR(fb.ActualOffset, 50, 0.1);
  run_for(20ms);
  EXPECT_NEAR(lead() - lead_before, 50, 1);
  EXPECT_GT(changes_inside, 0);
  EXPECT_EQ(changes_outside, 0);
}

TEST_F(Shifts, AZoneThatDoesNotFitIntoTheIntervalStopsTheGeneratorAndFails) {
  couple();
  auto& fb = add(MC_QX_OffsetZone, {.Slave = &axis,
                                    .Shift = 50,
                                    .Velocity = 500,
                                    .Acceleration = 5000,
                                    .ZoneStart = 1200,
                                    .ZoneEnd = 1300,
                                    .MasterInterval = 1000});
  enable(fb);
  fb.StartShift = true;
  ASSERT_TRUE(run_until([&] { return fb.Error; }));
  EXPECT_EQ(fb.ErrorID, ErrorCode::InvalidInput);
}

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
  run_cycles();
  EXPECT_FALSE(fb.InVelocity);
  ASSERT_TRUE(run_until([&] { return fb.InVelocity || fb.Error; })) << Outcome::of(fb);
  EXPECT_EQ(writes.size(), lists_before) << "no parameter list";
  from = lead();
  run_for(1s);
  EXPECT_NEAR(lead() - from, 200, 1);

  fb.Enable = false;
  ASSERT_TRUE(run_until([&] { return !fb.Busy; }));
  from = lead();
  run_for(200ms);
  EXPECT_NEAR(lead() - from, 0, 1) << "the offset stays";
}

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
  auto inputs = GetParam().inputs;
  inputs.Slave = &axis;
  EXPECT_EQ(execute(MC_QX_Offset, inputs), Outcome::failed(ErrorCode::InvalidInput));
}

INSTANTIATE_TEST_SUITE_P(
    , ShiftInputs,
    testing::Values(RefusedInput{"ShiftMode4", {.Mode = 1, .ShiftMode = 4}},
                    RefusedInput{"Mode5", {.Mode = 5}}, RefusedInput{"Mode257", {.Mode = 257}},
                    RefusedInput{"MasterDistanceNaN", {.MasterDistance = NAN, .Mode = 3}}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST_F(Shifts, PhasingRefusesTheModesAlongTheMaster) {
  make_ready();
  EXPECT_EQ(execute(MC_QX_Phasing, {.Slave = &axis, .Mode = 258}),
            Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(Shifts, AShiftThatTheDriveCannotTakeStopsTheGeneratorAndFails) {
  couple();
  auto& fb = offset();
  enable(fb);
  fb.Shift = 1e10f;
  fb.StartShift = true;
  ASSERT_TRUE(run_until([&] { return fb.Error; }));
  EXPECT_EQ(fb.ErrorID, ErrorCode::InvalidInput);
  fb.Enable = false;
  run_cycles(2);
  EXPECT_FALSE(fb.Error);
  // The lock has been given back: another offset block may run.
  auto& next = offset();
  enable(next);
  EXPECT_TRUE(next.Valid);
}

TEST_F(Shifts, AChangedModeWhileEnabledStopsTheGeneratorFirst) {
  couple();
  auto& fb = offset();
  enable(fb);
  fb.Mode = shift_mode::master_paced;
  ASSERT_TRUE(run_until([&] { return fb.Error; }));
  EXPECT_EQ(fb.ErrorID, ErrorCode::InputChangedWhileEnabled);
  const ParId mode = dfb_par_id(DfbPar::MpgenMode, first_library_dfb_instance + fb.MpgenIndex);
  EXPECT_EQ(read_par<std::uint16_t>(mode), 0) << "generator mode";
}

}  // namespace
}  // namespace kvx10::test
