/*
 * Checks the order in which MC_QX_AutCommand takes an axis out of torque control and starts the
 * automat. MC_TorqueControl brings the axis into that mode, the log of the emulated drive is
 * cleared, and the start is given, so the remaining requests belong to the start.
 */
#include <algorithm>

#include <gmock/gmock.h>

#include "motion_library/cam_automat/cam_automat_rig.hpp"

namespace kvx10::mc {
namespace {

using testing::ElementsAre;

struct AutCommandFromTorque : CamAutomatRig {
  AutCommandFromTorque() { use_emulated_drive(); }
};

TEST_F(AutCommandFromTorque, AStartLeavesTorqueModeWithTheBlocksDecelerationFirst) {
  make_ready();
  auto& torque = add(MC_TorqueControl, {.Torque = 2, .Velocity = 50});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  ASSERT_EQ(slave().state, McAxisState::TorqueControl);

  auto& command = add(MC_QX_AutCommand, {.Deceleration = 500});
  trigger(command);
  ASSERT_TRUE(run_until([&] { return command.Valid; }));
  // The torque block wrote decelerations and torque commands of its own. They have to go, or they
  // would mix with the sequence under test.
  drive().requests.clear();
  command.Start = true;
  ASSERT_TRUE(run_until([&] { return command.Running || command.Error; }));
  EXPECT_FALSE(command.Error) << to_underlying(command.ErrorID);

  // Other writes may come in between and are left out. The filter keeps the order of the rest: the
  // block's deceleration, the torque command, the axis limits again, then the automat command.
  const std::vector<ParId> relevant = {ParId::EnableInputPositiveDeceleration,
                                       ParId::EnableInputNegativeDeceleration, ParId::TorqueCommand,
                                       ParId::AutomatCommand};
  std::vector<ParId> order;
  for (const ParId par_id : drive().written_par_ids()) {
    if (std::ranges::find(relevant, par_id) != relevant.end()) order.push_back(par_id);
  }
  EXPECT_THAT(order, ElementsAre(ParId::EnableInputPositiveDeceleration,
                                 ParId::EnableInputNegativeDeceleration, ParId::TorqueCommand,
                                 ParId::EnableInputPositiveDeceleration,
                                 ParId::EnableInputNegativeDeceleration, ParId::AutomatCommand));
  const auto positive = drive().writes_of(ParId::EnableInputPositiveDeceleration);
  ASSERT_EQ(positive.size(), 2u);
  EXPECT_FLOAT_EQ(positive[0].value<float>(), 500.0f) << "one drive unit to the unit";
  // The block's deceleration is in force only for leaving torque control. The second write
  // restores the axis limit before the automat starts.
  EXPECT_FLOAT_EQ(positive[1].value<float>(), axis.limits.maximum.positive_deceleration);
  EXPECT_EQ(drive().writes_of(ParId::TorqueCommand).back().value<std::uint16_t>(), 259);
  EXPECT_EQ(drive().writes_of(ParId::AutomatCommand).back().value<std::uint16_t>(), 260);
}

}  // namespace
}  // namespace kvx10::mc
