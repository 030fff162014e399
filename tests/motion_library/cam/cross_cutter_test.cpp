#include <gmock/gmock.h>

#include <kvx10/mc/cam_coupling.hpp>

#include "cam_rig.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::test {
namespace {

/// The knife drum `axis` on node 1, one revolution of 3600 units; the material on node 2 runs at
/// 1000 units/s. Cut zone 600 and 600, product length 3000, the linear profile.
struct CrossCutter : CamRig {
  KVX10AXIS_typ master{};

  CrossCutter() {
    described.with_period(3600, 1);
    machine.add_axis("Master", master).on_software_drive(2).with_period(0, 1);
  }

  mc::McObj& slave_object() { return *axis.nc_object->mc_obj; }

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

  void await_cuts(MC_QX_CrossCutterControl_typ& block, std::int32_t count) {
    ASSERT_TRUE(run_until([&] { return block.CutCount >= count || block.Error; }, 30s))
        << "state " << int{block.State} << " cuts " << block.CutCount;
    ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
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
  const std::int32_t position = block.LastCutPosition;
  const std::int32_t count = block.CutCount;
  const std::int32_t knife = axis.monitor.position;
  const std::int32_t material = master.monitor.position;
  await_cuts(block, count + 1);
  EXPECT_EQ(block.LastCutPosition - position, 3000);
  ASSERT_TRUE(run_until([&] { return master.monitor.position - material >= 3000; }));
  EXPECT_NEAR(axis.monitor.position - knife, 3600, 4) << "one revolution a product";

  block.ProductLength = 4000;
  block.Update = true;
  ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error; }, 10s));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  await_cuts(block, block.CutCount + 2);
  const std::int32_t longer = block.LastCutPosition;
  await_cuts(block, block.CutCount + 1);
  EXPECT_EQ(block.LastCutPosition - longer, 4000);

  block.CutEnable = false;
  run_for(8s);
  const std::int32_t parked = axis.monitor.position;
  run_for(1s);
  EXPECT_EQ(axis.monitor.position, parked) << "the knife stands";
  EXPECT_EQ(parked % 3600, 1800) << "half a revolution from the cut";
  EXPECT_FALSE(block.InSync);
  const std::int32_t cuts = block.CutCount;
  block.CutEnable = true;
  await_cuts(block, cuts + 1);

  block.Execute = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
  block.CutEnable = false;
  block.Execute = true;
  ASSERT_TRUE(run_until([&] { return block.Standby || block.Error; }, 10s))
      << "state " << int{block.State};
}

TEST_F(CrossCutter, InputsOutsideTheirRangesAreRefused) {
  start_master();
  struct Case {
    float slave_distance;
    float cut_position;
    std::uint16_t mode;
    float master_distance = 600;
    float cutter_radius = 0;
  };
  // The last case derives a master factor far beyond 32 bits from the cutter radius.
  for (const Case& refused : {Case{0, 0, 0}, Case{3600, 0, 0}, Case{600, 4000, 0},
                              Case{600, 0, 0x110}, Case{600, 0, 0, 0, -1e12f}}) {
    auto& block = cutter();
    block.SyncMasterDistance = refused.master_distance;
    block.CutterRadius = refused.cutter_radius;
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
