// Touch probes on the software drive, whose plant has a timed trigger input.

#include <algorithm>

#include <gmock/gmock.h>

#include <kvx10/dfb.hpp>
#include <kvx10/host/plants.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// The rig with a servo plant whose load the tests can push by hand, so an edge can be met without
// any move block. The fixture keeps a share in the plant to move the sensor and the load while the
// drive runs.
struct TouchProbe : AxisRig {
  std::shared_ptr<host::ServoPlant> plant = std::make_shared<host::ServoPlant>();

  // A valid input for the probes. The tests of refusals copy it and spoil one member at a time, so
  // the error can be traced to that member.
  static constexpr TriggerInput on_trigger1{
      .TriggerSource = TriggerSource::Trigger1,
      .TriggerEdge = TriggerEdge::Rising,
      .TriggerPositionSource = TriggerPositionSource::ActualPosition,
      .TriggerSlot = 1};

  TouchProbe() { described.with_plant(plant); }

  /// The sensor is high from `position` [units] on, for a few units.
  void mark_at(double position) {
    const double from = position * units_factor;
    plant->change_mechanics([&](host::Mechanics& mechanics) {
      // The zone is 30 drive units wide, that is 3 units: a mark at 37.5 is high from 375 to 405.
      // Since it ends again, a mark placed further on gives a new rising edge.
      mechanics.triggers[0].mark = host::Zone{from, from + 30};
    });
  }

  /// Moves the load by hand at `velocity` [units/s].
  void run_at(double velocity) {
    // The way for one cycle of 1 ms in drive units: 100 units/s give 1 drive unit per cycle. The
    // hook goes on pushing after this function has returned, so it holds the step by value.
    const double step = velocity * units_factor / 1000;
    each_cycle([this, step] { plant->push(step); });
  }
};

TEST_F(TouchProbe, RecordsTheTimeStampedPositionOfAnEdge) {
  run_cycles();
  mark_at(37.5);
  auto& probe = add(MC_TouchProbe, {.TriggerInput = on_trigger1});
  trigger(probe);
  // The load is set in motion only after the probe has reached this state, or the edge could pass
  // before the probe is ready for it.
  ASSERT_TRUE(run_until([&] { return probe.State == 10; }, 1s));
  run_at(100);
  ASSERT_EQ(await(probe, 2s), Outcome::done());
  // At 100 units/s the load covers 0.1 units in a cycle, so the tolerance is the way of two
  // cycles.
  EXPECT_NEAR(probe.RecordedPosition, 37.5, 0.2);
}

TEST_F(TouchProbe, AWindowLeavesOutTheEdgesBesideIt) {
  run_cycles();
  mark_at(37.5);
  auto& probe = add(
      MC_TouchProbe,
      {.TriggerInput = on_trigger1, .FirstPosition = 50, .LastPosition = 60, .WindowOnly = true});
  trigger(probe);
  ASSERT_TRUE(run_until([&] { return probe.State == 10; }, 1s));
  run_at(100);
  // By 45 the load has passed the whole mark from 37.5 to 40.5, which lies outside the window from
  // 50 to 60. An edge taken by mistake would have ended the probe.
  ASSERT_TRUE(run_until([&] { return position() > 45; }, 2s));
  EXPECT_FALSE(probe.Done);
  // Moves the sensor into the window and ahead of the load, so the same probe now gets an edge
  // that counts.
  mark_at(55);
  ASSERT_EQ(await(probe, 2s), Outcome::done());
  EXPECT_NEAR(probe.RecordedPosition, 55, 0.2);
}

TEST_F(TouchProbe, AbortTriggerEndsTheProbeOfItsSlot) {
  make_ready();
  auto& probe = add(MC_TouchProbe, {.TriggerInput = on_trigger1});
  trigger(probe);
  ASSERT_TRUE(run_until([&] { return probe.State == 10; }, 1s));
  EXPECT_EQ(execute(MC_AbortTrigger, {.TriggerInput = on_trigger1}), Outcome::done());
  EXPECT_EQ(await(probe), Outcome::aborted());
  // The first abort has ended the probe, so a second one finds nothing to abort and fails.
  EXPECT_EQ(execute(MC_AbortTrigger, {.TriggerInput = on_trigger1}),
            Outcome::failed(ErrorCode::TouchProbeNotEnabled));
}

TEST_F(TouchProbe, ASecondStartSendsOnlyThePreset) {
  make_ready();
  auto& probe = add(MC_TouchProbe, {.TriggerInput = on_trigger1});
  trigger(probe);
  ASSERT_TRUE(run_until([&] { return probe.State == 10; }, 1s));
  probe.Execute = false;
  // The block has to see Execute off for a cycle, or the next trigger would be no new edge to it.
  run_cycles();
  writes.clear();
  trigger(probe);
  ASSERT_TRUE(run_until([&] { return probe.State == 10; }, 1s));
  // The latch still has the settings of the first start, so a single write suffices. Taking over
  // the slot from another probe needs six, as a later test shows.
  ASSERT_EQ(writes.size(), 1U);
  // The one write carries the last result of the block. The recorded value is signed, so it is
  // cast before the two are compared.
  EXPECT_EQ(static_cast<std::uint32_t>(writes[0].value), probe.LastResult);
}

TEST_F(TouchProbe, RefusesWhatItCannotDo) {
  make_ready();
  TriggerInput bad_slot = on_trigger1;
  bad_slot.TriggerSlot = 9;
  TriggerInput bad_source = on_trigger1;
  bad_source.TriggerSource = TriggerSource{21};
  for (const TriggerInput& each : {bad_slot, bad_source}) {
    EXPECT_EQ(execute(MC_TouchProbe, {.TriggerInput = each}),
              Outcome::failed(ErrorCode::TriggerInputInvalid));
  }
  // The abort checks its slot too, and reports a bad one differently from a slot without a probe.
  EXPECT_EQ(execute(MC_AbortTrigger, {.TriggerInput = bad_slot}),
            Outcome::failed(ErrorCode::TriggerInputInvalid));
  EXPECT_EQ(execute(MC_TouchProbe, {.TriggerInput = on_trigger1,
                                    .FirstPosition = std::numeric_limits<float>::quiet_NaN(),
                                    .WindowOnly = true}),
            Outcome::failed(ErrorCode::InvalidInput));
  // 3e8 units are 3e9 drive units and don't fit into a signed 32-bit position.
  EXPECT_EQ(execute(MC_TouchProbe,
                    {.TriggerInput = on_trigger1, .LastPosition = 3e8f, .WindowOnly = true}),
            Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(TouchProbe, ASecondProbeOnTheSlotTakesItAndSetsTheLatchAnew) {
  make_ready();
  auto& first = add(MC_TouchProbe, {.TriggerInput = on_trigger1});
  trigger(first);
  ASSERT_TRUE(run_until([&] { return first.State == 10; }, 1s));
  writes.clear();
  auto& second = add(MC_TouchProbe, {.TriggerInput = on_trigger1});
  trigger(second);
  ASSERT_TRUE(run_until([&] { return second.State == 10; }, 1s));
  // The first probe still has Execute set, yet it has to give up the slot and say so.
  EXPECT_EQ(Outcome::of(first), Outcome::aborted());
  // Off, the input, the trigger, the edge, the preset and on again: the latch was another's.
  EXPECT_EQ(writes.size(), 6U);
}

TEST_F(TouchProbe, TheContinuousProbeRecordsEachEdgeWithinItsPeriod) {
  run_cycles();
  // Puts the start at 1000 drive units, exactly where a period of 1000 begins. The plant's own
  // position is not changed by homing, so the two now differ by 100 units.
  ASSERT_EQ(execute(MC_Home, {.Position = 100, .HomingMode = HomingMode::Direct}), Outcome::done());
  auto& probe = add(MC_QX_TouchProbe, {.TriggerParID = ParId::Trigger1Status,
                                       .PositionParID = ParId::ActualPosition,
                                       .TriggerEdgeMode = TriggerEdgeMode::Rising,
                                       .Period = 1000,
                                       .WindowPosition = 200,
                                       .Window1 = 50,
                                       .Window2 = 50,
                                       .Mode = 2});
  trigger(probe);
  // Done means here that the probe is set up and not that an edge was seen: the count is still 0,
  // and the block stays busy afterwards.
  ASSERT_EQ(await(probe), Outcome::done());
  EXPECT_EQ(probe.RecordedCount, 0U);

  run_at(1000);
  for (const double edge : {1200.0, 2200.0, 3200.0}) {
    // The edge is given in the axis's drive units and the mark in the plant's units, hence the 100
    // units of the homing are taken off: 1200 / 10 - 100 = 20.
    mark_at(edge / units_factor - 100);
    // Runs 100 drive units past the edge, beyond the mark's width of 30, before the next round
    // moves the mark away.
    ASSERT_TRUE(run_until([&] { return position() * units_factor > edge + 100; }, 2s));
  }
  ASSERT_TRUE(run_until([&] { return probe.RecordedCount == 3; }, 1s));
  // The value counts from the start of the period, so 1200, 2200 and 3200 all read 200. The load
  // moves 10 drive units per cycle, so a tolerance of 2 needs a position finer than one per cycle.
  EXPECT_NEAR(probe.RecordedValue, 200, 2);
  EXPECT_EQ(probe.TriggerErrorCount, 0U);
  EXPECT_TRUE(probe.Valid && probe.Busy);
}

TEST_F(TouchProbe, TheContinuousProbeCountsPeriodsFromTheOneThatHoldsItsStart) {
  run_cycles();
  ASSERT_EQ(execute(MC_Home, {.Position = -30, .HomingMode = HomingMode::Direct}), Outcome::done());
  auto& probe = add(MC_QX_TouchProbe, {.TriggerParID = ParId::Trigger1Status,
                                       .PositionParID = ParId::ActualPosition,
                                       .TriggerEdgeMode = TriggerEdgeMode::Rising,
                                       .Period = 1000,
                                       .WindowPosition = 200,
                                       .Window1 = 50,
                                       .Window2 = 50,
                                       .Mode = 2});
  trigger(probe);
  ASSERT_EQ(await(probe), Outcome::done());
  // The parameter belongs to the instance that the block has taken, so its number can be worked
  // out only after the block is set up.
  const ParId window_position =
      dfb_par_id(DfbPar::LatchWindowPosition, first_library_dfb_instance + probe.LatchInstance);
  const auto sent = std::ranges::find(writes, window_position, &DriveWrite::par_id);
  // Fatal, since the next line reads through the iterator and must not do so at the end of the
  // list.
  ASSERT_NE(sent, writes.end());
  // The start of -30 units is -300 drive units, in the period from -1000 to 0, so the window lies
  // at -1000 + 200 = -800. Rounding towards zero would pick the period from 0 and give 200.
  EXPECT_EQ(sent->value, -800) << "-300 lies in the period from -1000 on";
}

TEST_F(TouchProbe, TheContinuousProbeRefusesWidthsThatContradictEachOther) {
  run_cycles();
  EXPECT_EQ(execute(MC_QX_TouchProbe, {.TriggerEdgeMode = TriggerEdgeMode::Both, .Mode = 4}),
            Outcome::failed(ErrorCode::TriggerInputInvalid));
  EXPECT_EQ(execute(MC_QX_TouchProbe, {.TriggerEdgeMode = TriggerEdgeMode::Rising, .Mode = 0}),
            Outcome::failed(ErrorCode::NoPeriodDefined));
  EXPECT_EQ(execute(MC_QX_TouchProbe, {.PositionParID = ParId::Encoder1Position,
                                       .Mode = touch_probe_mode::axis_period}),
            Outcome::failed(ErrorCode::InvalidInput));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each tuple has one bad value: a window position that is NaN, and a period of 3e9, too large
  // for a signed 32-bit number. The period is in drive units already, so no factor is applied. The
  // elements of the list must share one type, which is why the mode 2 is spelled as a 16-bit
  // number.
  for (const auto& [period, window_position, probe_mode] :
       {std::tuple{1000.0f, nan, std::uint16_t{2}},
        std::tuple{3e9f, 0.0f, touch_probe_mode::no_window}}) {
    EXPECT_EQ(execute(MC_QX_TouchProbe, {.TriggerParID = ParId::Trigger1Status,
                                         .PositionParID = ParId::ActualPosition,
                                         .Period = period,
                                         .WindowPosition = window_position,
                                         .Mode = probe_mode}),
              Outcome::failed(ErrorCode::InvalidInput))
        << period;
  }
}

}  // namespace
}  // namespace kvx10::test
