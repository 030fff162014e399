/*
 * Drives the cross cutter block against two software drives and checks where the cuts fall, how
 * the knife halts and restarts, and which drive parameters are written. The fixture sets the
 * material running with `start_master`, which has to come before `cutter`, since the block follows
 * a moving master. `cutter` hands out a block whose `Execute` is already set, and a test adjusts
 * further inputs before it runs the next cycle. The helpers then run cycles until a count, a flag
 * or an error shows, and the tests compare the monitored positions and `LastCutPosition` with
 * distances worked out from the product length.
 */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gmock/gmock.h>

#include <kvx10/mc/cam_coupling.hpp>
#include <kvx10/mc/stop.hpp>

#include "cam_rig.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::test {
namespace {

/// The knife drum `axis` on node 1, one revolution of 3600 units; the material on node 2 runs at
/// 1000 units/s. Cut zone 600 and 600, product length 3000, the linear profile.
struct CrossCutter : CamRig {
  // Has no period, unlike the knife: positions of the material keep growing, so the tests can
  // subtract two of them without minding a wrap.
  KVX10AXIS_typ master{};

  CrossCutter() {
    described.with_period(3600, 1);
    machine.add_axis("Master", master).on_software_drive(2).with_period(0, 1);
  }

  mc::McObj& slave_object() { return *axis.nc_object->mc_obj; }

  // Returns with the material at its constant speed, so that distances and times convert directly:
  // 3000 units take 3 s. The acceleration of 1e6 reaches 1000 units/s within 1 ms. A failing
  // ASSERT leaves this helper alone; the calling test runs on.
  void start_master() {
    make_ready();
    make_ready(0, &master);
    auto& move =
        add(MC_MoveVelocity,
            {.Axis = &master, .Velocity = 1000, .Acceleration = 1e6f, .Deceleration = 1e6f});
    trigger(move);
    ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  }

  MC_QX_CrossCutterControl_typ& cutter() {
    return add(MC_QX_CrossCutterControl, {.Master = &master,
                                          .Slave = &axis,
                                          .SyncMasterDistance = 600,
                                          .SyncSlaveDistance = 600,
                                          .ProductLength = 3000,
                                          .MaxMasterVelocity = 2000,
                                          .Execute = true,
                                          .CutEnable = true});
  }

  // `count` is the total that `CutCount` has to reach, not a number of further cuts; a caller that
  // wants one more passes `block.CutCount + 1`. An error ends the wait at once instead of using up
  // the 30 s.
  void await_cuts(MC_QX_CrossCutterControl_typ& block, std::int32_t count) {
    ASSERT_TRUE(run_until([&] { return block.CutCount >= count || block.Error; }, 30s))
        << "state " << int{block.State} << " cuts " << block.CutCount;
    ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  }

  /// The material's way between the cuts that come next, as `LastCutPosition` shows them.
  std::vector<std::int32_t> cut_distances(MC_QX_CrossCutterControl_typ& block, int count) {
    std::vector<std::int32_t> distances;
    // The first distance is measured from the last cut before the call, so that cut must already
    // have been latched.
    std::int32_t last = block.LastCutPosition;
    for (int i = 0; i < count; ++i) {
      const std::int32_t cuts = block.CutCount;
      // Waiting for a count above the one just read catches the cuts one by one, whatever total
      // the block has reached.
      EXPECT_TRUE(run_until([&] { return block.CutCount > cuts || block.Error; }, 30s));
      distances.push_back(block.LastCutPosition - last);
      last = block.LastCutPosition;
    }
    return distances;
  }

  /// Where the knife stands within its revolution when the next cut zone begins.
  std::int32_t knife_at_next_cut(MC_QX_CrossCutterControl_typ& block) {
    // Leaving the zone comes first: if the knife is in a cut zone at the call, `InSync` is already
    // true and would be taken for the start of the next one.
    EXPECT_TRUE(run_until([&] { return !block.InSync || block.Error; }, 30s));
    EXPECT_TRUE(run_until([&] { return block.InSync || block.Error; }, 30s));
    // The monitored position runs on past the period, hence the modulo: 7500 is 300 within the
    // revolution.
    return axis.monitor.position % 3600;
  }
};

TEST_F(CrossCutter, EveryProductTurnsTheKnifeOnceAndCountsTheCut) {
  start_master();
  auto& block = cutter();
  ASSERT_TRUE(run_until([&] { return block.InSync || block.Error; }, 10s))
      << "state " << int{block.State};
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled);
  await_cuts(block, 2);
  // The four values are read in the same cycle, right after a cut, so the ways of knife and
  // material measured from here cover the same time.
  const std::int32_t position = block.LastCutPosition;
  const std::int32_t count = block.CutCount;
  const std::int32_t knife = axis.monitor.position;
  const std::int32_t material = master.monitor.position;
  await_cuts(block, count + 1);
  EXPECT_EQ(block.LastCutPosition - position, 3000);
  // The material has to go one full product length from the sample before the knife's way is
  // compared. The 4 units of tolerance allow for the cycle in which the condition is first seen.
  ASSERT_TRUE(run_until([&] { return master.monitor.position - material >= 3000; }));
  EXPECT_NEAR(axis.monitor.position - knife, 3600, 4) << "one revolution a product";

  block.ProductLength = 4000;
  block.Update = true;
  ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error; }, 10s));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  // Two cuts pass before the new length is measured, because the product cycle under way at the
  // update may still have the old one.
  await_cuts(block, block.CutCount + 2);
  const std::int32_t longer = block.LastCutPosition;
  await_cuts(block, block.CutCount + 1);
  EXPECT_EQ(block.LastCutPosition - longer, 4000);

  block.CutEnable = false;
  // 8 s at 1000 units/s are two products of 4000, time enough for the knife to finish its cycle
  // and park. The second look after 1 s tells a parked knife from a slow one.
  run_for(8s);
  const std::int32_t parked = axis.monitor.position;
  run_for(1s);
  EXPECT_EQ(axis.monitor.position, parked) << "the knife stands";
  EXPECT_EQ(parked % 3600, 1800) << "half a revolution from the cut";
  EXPECT_FALSE(block.InSync);
  // Read before cutting is switched on again, so that the next cut has to come from this change.
  const std::int32_t cuts = block.CutCount;
  block.CutEnable = true;
  await_cuts(block, cuts + 1);

  block.Execute = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
  // A start with cutting disabled has to end in `Standby` rather than in a cut.
  block.CutEnable = false;
  block.Execute = true;
  ASSERT_TRUE(run_until([&] { return block.Standby || block.Error; }, 10s))
      << "state " << int{block.State};
}

// Without bit 15 of `Mode` one product cycle takes the shift; with it the automat's state 6 does.
TEST_F(CrossCutter, AMasterShiftLengthensOneProductCycleOnly) {
  start_master();
  for (const std::uint16_t mode : {0, 0x8000}) {
    auto& block = cutter();
    block.Mode = mode;
    await_cuts(block, 2);
    block.MasterShift = 500;
    block.Update = true;
    ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error; }, 10s));
    ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
    block.Update = false;
    // Of the four distances one has to be 3000 + 500 = 3500 and the other three 3000. The two
    // matchers together leave no room for a fifth value, nor for a shift applied twice.
    const std::vector<std::int32_t> distances = cut_distances(block, 4);
    EXPECT_THAT(distances, testing::Contains(3500).Times(1)) << mode;
    EXPECT_THAT(distances, testing::Contains(3000).Times(3)) << mode;
    EXPECT_EQ(distances.back(), 3000) << "the product length again";
    // The block has to let go of the knife before the next pass starts another block on the same
    // axis with the other mode.
    block.Execute = false;
    ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  }
}

TEST_F(CrossCutter, ANewCutPositionMovesTheKnifeWithinItsRevolutionAndKeepsTheProductLength) {
  start_master();
  auto& block = cutter();
  await_cuts(block, 2);
  // Taken before the update as the reference; the new cut position is expected to move the start
  // of the zone by the same 100 units.
  const std::int32_t before = knife_at_next_cut(block);
  block.CutPosition = 100;
  block.Update = true;
  ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error; }, 10s));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  block.Update = false;
  (void)knife_at_next_cut(block);
  // The zone reached first after the update is thrown away, since the knife may still be on its
  // way to the new position. The modulo keeps the expected value within the revolution: 3550 would
  // become 50.
  EXPECT_NEAR(knife_at_next_cut(block), (before + 100) % 3600, 3);
  EXPECT_THAT(cut_distances(block, 2), testing::Each(3000));
}

TEST_F(CrossCutter, CuttingSwitchedOffAndOnBeforeTheKnifeParksGoesOnCutting) {
  start_master();
  auto& block = cutter();
  await_cuts(block, 2);
  // `InCompensation` marks the stretch between two cut zones, where the block has yet to decide
  // whether the knife goes on to the next cut or parks.
  ASSERT_TRUE(run_until([&] { return block.InCompensation; }, 10s));
  block.CutEnable = false;
  run_cycles(20);
  ASSERT_TRUE(block.InCompensation) << "both changes come within one compensation";
  block.CutEnable = true;
  // A cut left out would show as a distance of 6000, twice the product length.
  const std::vector<std::int32_t> distances = cut_distances(block, 3);
  EXPECT_THAT(distances, testing::Each(3000)) << "no cut is left out";
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
}

TEST_F(CrossCutter, ACommandThatTakesTheKnifeDuringTheHaltKeepsItsStateAndOwnership) {
  start_master();
  auto& block = cutter();
  await_cuts(block, 1);
  block.Execute = false;
  // Lets the block see the falling `Execute` and begin its halt, while the knife is still moving
  // and the block still busy.
  run_cycles();
  ASSERT_TRUE(block.Busy) << "the halt is under way";
  auto& move = add(MC_MoveVelocity,
                   {.Axis = &axis, .Velocity = 100, .Acceleration = 1e4f, .Deceleration = 1e4f});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  ASSERT_TRUE(run_until([&] { return move.InVelocity || move.Error || move.CommandAborted; }));
  EXPECT_TRUE(move.InVelocity) << to_underlying(move.ErrorID);
  // Further cycles give the ended block the chance to write to the axis once more; a late
  // `StandStill` or a cleared owner would show in the checks below.
  run_cycles(10);
  EXPECT_EQ(slave_object().state, McAxisState::ContinuousMotion);
  EXPECT_EQ(slave_object().owner.fb, FbId::MoveVelocity);
  EXPECT_FALSE(move.CommandAborted);
}

// The knife's way through the cut zone, 2 × radius × π × (slave distance / revolution), stands for
// the zone's master distance when none is given; the speed deviation then scales it.
TEST_F(CrossCutter, WithoutACutZoneDistanceTheMasterFactorFollowsTheKnifesWay) {
  // With radius 100 the way is 2 × 100 × π × 600 / 3600 = 104.7, so 105. The other factors match a
  // division by 1 + deviation / 100: 105.2 / 0.5 gives 210, and 104.7 / 2 gives 52.
  start_master();
  struct Case {
    float radius;
    std::int16_t deviation;
    std::int32_t factor;
  };
  // Each case changes the factor, which is written only when it changes.
  for (const Case& c : {Case{100, 0, 105}, Case{100.5f, -50, 210}, Case{100, 100, 52}}) {
    // Without this a factor written in an earlier pass could satisfy the search for the present
    // one.
    writes.clear();
    auto& block = cutter();
    // A distance of 0 is what makes the block derive the factor from the cutter radius.
    block.SyncMasterDistance = 0;
    block.CutterRadius = c.radius;
    block.NumberOfKnives = 1;
    block.SpeedDeviation = c.deviation;
    ASSERT_TRUE(run_until([&] { return block.Active || block.Error; }));
    ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
    EXPECT_THAT(writes, testing::Contains(DriveWrite{ParId::AutomatMasterFactor, c.factor}))
        << c.radius << " " << c.deviation;
    block.Execute = false;
    ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  }
}

// BIT, the two MUX, ARITH and LATCH take their inputs after their creation, and stay off till then.
TEST_F(CrossCutter, FiveOfItsDriveFunctionBlocksAreSwitchedOffBeforeTheirInputsAreSet) {
  start_master();
  writes.clear();
  auto& block = cutter();
  ASSERT_TRUE(run_until([&] { return block.Active || block.Error; }, 10s));
  int off_first = 0;
  // `i + 1 < size` keeps the look at the following write in range, and also holds for an empty
  // list, where `size - 1` would wrap.
  for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
    // The value written to `CreateFunctionBlock` is read as the parameter ID of the new block; a
    // write of 0 to that ID directly afterwards is what counts as switched off.
    const ParId created{static_cast<std::uint16_t>(writes[i].value)};
    if (writes[i].par_id == ParId::CreateFunctionBlock && writes[i + 1] == DriveWrite{created, 0}) {
      ++off_first;
    }
  }
  EXPECT_EQ(off_first, 5);
}

TEST_F(CrossCutter, AStopThatComesRightAfterTheProgramKeepsTheKnifeFromStarting) {
  start_master();
  auto& block = cutter();
  constexpr std::uint8_t await_program = 9;
  MC_Stop_typ stop{.Axis = &axis, .Deceleration = 1e4f};
  each_cycle([&] {
    // `|=` latches the command: once the state has been seen, `Execute` stays set even though the
    // cutter moves on to another state.
    stop.Execute |= block.State == await_program;  // In the cycle in which the program left.
    MC_Stop(&stop);
  });
  EXPECT_EQ(await(block), Outcome::aborted());
  // Gives the axis time to come to rest, so that the 2 s that follow would show a start of the
  // knife and not the end of a movement.
  run_for(500ms);
  const std::int32_t stood = axis.monitor.position;
  run_for(2s);
  EXPECT_EQ(axis.monitor.position, stood) << "the knife has not started";
}

TEST_F(CrossCutter, WithModeStartPositionTheFirstCutFallsThereAfterTheLeadIn) {
  start_master();
  // Far enough ahead for the lead-in: at 1000 units/s the cut is 3 s away, and the lead-in of 1000
  // begins 2 s from now.
  const std::int32_t start = master.monitor.position + 3000;
  auto& block = cutter();
  block.Execute = false;
  block.Mode = 0x100;
  block.MasterStartPosition = static_cast<float>(start);
  block.LeadInMasterDistance = 1000;
  block.Execute = true;
  ASSERT_TRUE(run_until([&] { return block.Active || block.Error; }, 10s));
  const std::int32_t knife = axis.monitor.position;
  // The lead-in begins at `start - 1000`; looking 10 units earlier finds the knife still where it
  // stood when the block became active.
  ASSERT_TRUE(run_until([&] { return master.monitor.position >= start - 1010; }, 10s));
  EXPECT_EQ(axis.monitor.position, knife) << "the knife waits for the lead-in";
  // The latch of the lead-in's start names the cut that it leads to.
  ASSERT_TRUE(run_until([&] { return block.LastCutPosition != 0 || block.Error; }, 10s));
  EXPECT_EQ(block.LastCutPosition, start);
  ASSERT_TRUE(run_until([&] { return block.InSync || block.Error; }, 10s));
  // The zone of 600 is centred on the cut, so it begins 300 before it.
  EXPECT_NEAR(master.monitor.position, start - 300, 3) << "the zone lies around the cut";
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
}

TEST_F(CrossCutter, WithModeRestartTheKnifeCarriesOnFromWhereTheHaltLeftIt) {
  start_master();
  auto& block = cutter();
  await_cuts(block, 2);
  block.Execute = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  block.Mode = 0x111;
  block.Execute = true;
  // Switched on before the first cycle of the restart, so that `largest_step` includes the moment
  // at which the knife takes up its movement again.
  watch_steps();
  ASSERT_TRUE(run_until([&] { return block.CutCount >= 2 || block.Error; }, 30s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_THAT(cut_distances(block, 2), testing::Each(3000));
  EXPECT_LE(largest_step, 10) << "no jump on the restart";
}

TEST_F(CrossCutter, InputsOutsideTheirRangesAreRefused) {
  start_master();
  // The defaults describe a valid cutter, so the first four cases name just the input that is
  // wrong.
  struct Case {
    float slave_distance;
    float cut_position;
    std::uint16_t mode;
    float master_distance = 600;
    float cutter_radius = 0;
    float product_length = 3000;
  };
  // The last two derive a master factor far beyond 32 bits from the cutter radius, and a product
  // length of no drive unit.
  for (const Case& refused :
       {Case{0, 0, 0}, Case{3600, 0, 0}, Case{600, 4000, 0}, Case{600, 0, 0x110},
        Case{600, 0, 0, 0, -1e12f}, Case{600, 0, 0, 0, 100, 0.3f}}) {
    // A slave distance of 0 is no zone, and 3600 leaves nothing of the revolution for the way
    // between cuts. Cut position 4000 lies beyond the revolution. Mode 0x110 is refused, while the
    // tests above start with 0x100 and 0x111. A radius of -1e12 gives about -1.05e12, and 0.3
    // units round to 0 drive units.
    auto& block = cutter();
    block.SyncMasterDistance = refused.master_distance;
    block.CutterRadius = refused.cutter_radius;
    block.ProductLength = refused.product_length;
    block.NumberOfKnives = 1;
    block.SyncSlaveDistance = refused.slave_distance;
    block.CutPosition = refused.cut_position;
    block.Mode = refused.mode;
    ASSERT_TRUE(run_until([&] { return block.Error; }));
    EXPECT_EQ(block.ErrorID, ErrorCode::InvalidInput);
    EXPECT_EQ(slave_object().state, McAxisState::StandStill);
  }
}

}  // namespace
}  // namespace kvx10::test
