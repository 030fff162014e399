#include <algorithm>
#include <cstdlib>

#include "motion_library/cam_automat/cam_automat_rig.hpp"

namespace kvx10::mc {
namespace {

using test::Outcome;

/// The master turns with a period of 3600.
struct DwellRig : CamAutomatRig {
  DwellRig() { master_described.with_period(3600, 1); }

  /// The linear profile 400:800 between compensations of 200:200, from master 1000 with a dwell
  /// of 300.
  MC_QX_CamDwell_typ& cam_dwell() {
    return add(MC_QX_CamDwell, {.Master = &virtual_axis,
                                .Slave = &axis,
                                .MasterCompDistance = 200,
                                .SlaveCompDistance = 200,
                                .StopMasterCompDistance = 200,
                                .StopSlaveCompDistance = 200,
                                .MasterStartPosition = 1000,
                                .DwellDistance = 300,
                                .MasterFactor = 400,
                                .SlaveFactor = 800,
                                .CamTableID = 253,
                                .MaxMasterVelocity = 1000});
  }

  template <class Fb>
  void enable(Fb& block) {
    trigger(block);
    ASSERT_TRUE(run_until([&] { return block.Active || block.Error; }));
    ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  }

  template <class Fb>
  void pulse(Fb& block, bool Fb::*signal) {
    block.*signal = true;
    run_cycles(3);
    block.*signal = false;
  }

  [[nodiscard]] bool wrote(ParId par_id) const {
    return std::ranges::any_of(
        writes, [&](const test::DriveWrite& write) { return write.par_id == par_id; });
  }
};

TEST_F(DwellRig, TheSlaveEntersTheCamAtTheStartAndRestsOverTheDwellBetweenCams) {
  start_master();
  auto& block = cam_dwell();
  enable(block);
  pulse(block, &MC_QX_CamDwell_typ::StartSignal);
  ASSERT_LT(master_position(), 800);

  run_master_to(1000);
  EXPECT_NEAR(slave_position(), 200, 3);
  run_master_to(1300);
  EXPECT_TRUE(block.InCam);
  EXPECT_TRUE(block.InSync);
  run_master_to(1420);
  EXPECT_EQ(slave_position(), 1000);
  EXPECT_TRUE(block.InDwell);
  EXPECT_FALSE(block.InCam);
  run_master_to(1690);
  EXPECT_EQ(slave_position(), 1000);
  run_master_to(2100);
  EXPECT_NEAR(slave_position(), 1800, 3);
  run_master_to(3500);  // Dwell and cam take turns.
  EXPECT_NEAR(slave_position(), 3400, 3);
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
}

}  // namespace
}  // namespace kvx10::mc
