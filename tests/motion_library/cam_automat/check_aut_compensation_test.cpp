/*
 * Checks MC_QX_CheckAutCompensation, which has the drive work out whether a compensation gear
 * keeps within velocity and acceleration limits, or how far it can reach within them. limits()
 * builds a set of inputs with round figures, check() turns it into a block on the slave, and the
 * tests compare the result or the refusal. The master stands still throughout, as the block needs
 * only a powered axis.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <kvx10/dfb.hpp>

#include "motion_library/cam_automat/cam_automat_rig.hpp"

namespace kvx10::mc {
namespace {

using test::Outcome;
using Check = MC_QX_CheckAutCompensation_typ;

struct CheckAutCompensation : CamAutomatRig {
  // Static and therefore without an axis: Slave stays empty here and is filled in by check().
  static Check limits(std::uint16_t mode, float master_distance, float slave_distance) {
    return {.Slave = {},
            .Mode = mode,
            .MaxMasterVelocity = 1024,
            .MasterCompDistance = master_distance,
            .SlaveCompDistance = slave_distance,
            .MaxSlaveVelocity = 1024,
            .MaxSlaveAcceleration1 = 8192,
            .MaxSlaveAcceleration2 = 8192};
  }

  // Takes the inputs by value and adds a new block on each call, so one set of limits can serve
  // several checks.
  Check& check(Check inputs) {
    inputs.Slave = &axis;
    return add(MC_QX_CheckAutCompensation, inputs);
  }
};

TEST_F(CheckAutCompensation, TheDriveComputesTheGearOfEachMode) {
  make_ready();
  struct Case {
    std::uint16_t mode;
    float master_distance, slave_distance;
    float result;
  };
  // Reaching 1024 units/s at 8192 units/s² takes 0.125 s. A slave distance of 1024 then needs 1024
  // / 1024 + 0.125 = 1.125 s, or 1152 master units, within the tolerance of 1153. A master
  // distance of 2048 lasts 2 s and allows 1024 · (2 - 0.125) = 1920 slave units in either
  // direction.
  constexpr Case cases[] = {
      {Check::least_master_distance, 0, 1024, 1153},
      {Check::most_slave_distance_positive, 2048, 0, 1920},
      {Check::most_slave_distance_negative, 2048, 0, -1920},
  };
  for (const Case& c : cases) {
    auto& block = check(limits(c.mode, c.master_distance, c.slave_distance));
    EXPECT_EQ(execute(block), Outcome::done()) << c.mode;
    EXPECT_NEAR(block.Result, c.result, 1) << c.mode;
  }
}

TEST_F(CheckAutCompensation, AMasterDistanceWithoutAMasterAxisIsMadeWholeInDoublePrecision) {
  make_ready();
  // Between 2^23 and 2^24 a float has no halves: adding 0.5 in single precision rounds up.
  constexpr std::int32_t odd = (1 << 23) + 1;
  auto& block = check(limits(Check::most_slave_distance_positive, float{odd}, 0));
  EXPECT_EQ(execute(block), Outcome::done());
  const auto sent = std::ranges::find_if(writes, [](const test::DriveWrite& write) {
    const auto address = decode_dfb_par_id(write.par_id);
    return address && address->par == DfbPar::CurveGearMasterDistance;
  });
  ASSERT_NE(sent, writes.end());
  EXPECT_EQ(sent->value, odd);
}

TEST_F(CheckAutCompensation, ADistanceBeyondTheLimitsIsReported) {
  make_ready();
  // 1100 master units are fewer than the roughly 1152 that a slave distance of 1024 needs under
  // these limits.
  auto& block = check(limits(Check::check, 1100, 1024));
  EXPECT_EQ(execute(block), Outcome::failed(ErrorCode::CompensationExceedsLimits));
  EXPECT_EQ(block.Result, 0);
}

TEST_F(CheckAutCompensation, AnUnknownModeOrAValueThatIsNoNumberIsRefused) {
  make_ready();
  EXPECT_EQ(execute(check(limits(0, 0, 1024))), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(check(limits(5, 0, 1024))), Outcome::failed(ErrorCode::InvalidInput));
  Check nan = limits(Check::least_master_distance, 0, 1024);
  nan.EntryGradient = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(execute(check(nan)), Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(CheckAutCompensation, ASecondCheckOnTheDriveWaitsForTheFirst) {
  make_ready();
  auto& first = check(limits(Check::least_master_distance, 0, 1024));
  auto& second = check(limits(Check::most_slave_distance_positive, 2048, 0));
  // Both edges come in the same cycle. The second block must stay Busy until the first is through,
  // and then deliver the result of its own inputs.
  first.Execute = second.Execute = true;
  ASSERT_TRUE(run_until([&] { return first.Done || first.Error; }));
  EXPECT_TRUE(first.Done);
  EXPECT_TRUE(second.Busy);
  EXPECT_EQ(await(second), Outcome::done());
  EXPECT_NEAR(second.Result, 1920, 1);
}

}  // namespace
}  // namespace kvx10::mc
