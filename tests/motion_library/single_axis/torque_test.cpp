// Torque mode on an emulated POWERLINK drive, through the library, the NC manager and the drive.

#include <gmock/gmock.h>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;

constexpr std::uint16_t torque_on = 258;
constexpr std::uint16_t torque_off = 259;

struct Torque : AxisRig {
  Torque() { use_emulated_drive(); }

  std::vector<std::uint16_t> torque_commands() {
    std::vector<std::uint16_t> commands;
    for (const auto& request : drive().writes_of(ParId::TorqueCommand)) {
      commands.push_back(request.value<std::uint16_t>());
    }
    return commands;
  }

  /// The position of the first write of `par_id` among all writes from now on; -1 for none.
  std::ptrdiff_t first_write(ParId par_id) {
    const auto ids = drive().written_par_ids();
    const auto found = std::ranges::find(ids, par_id);
    return found == ids.end() ? -1 : found - ids.begin();
  }

  /// [units/s] as the torque controller takes them.
  float motor_speed(float speed) const {
    return speed * units_factor * static_cast<float>(axis.encoder.revolutions) /
           static_cast<float>(axis.encoder.units);
  }

  float written_real(ParId par_id) {
    const auto writes = drive().writes_of(par_id);
    return writes.empty() ? std::nanf("") : writes.back().value<float>();
  }
};

TEST_F(Torque, ReachesTheSetTorqueAndAFollowingMoveEndsTorqueModeFirst) {
  make_ready();
  drive().requests.clear();
  auto& torque = add(MC_TorqueControl, {.Torque = 2, .Velocity = 50});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  EXPECT_TRUE(torque.Active);
  EXPECT_TRUE(torque.Busy);
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::ContinuousMotion);
  EXPECT_EQ(written_real(ParId::SetTorque), 2.0f);
  EXPECT_EQ(written_real(ParId::TorqueMaxSpeed), motor_speed(50));
  EXPECT_EQ(written_real(ParId::TorqueRamp), 1e37f);
  EXPECT_THAT(torque_commands(), ElementsAre(torque_on));

  drive().requests.clear();
  auto& move = add(MC_MoveAdditive,
                   {.Distance = 10, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000});
  ASSERT_EQ(execute(move), Outcome::done());
  EXPECT_THAT(torque_commands(), ElementsAre(torque_off));
  EXPECT_LT(first_write(ParId::TorqueCommand), first_write(ParId::StartAbsoluteMove));
  EXPECT_EQ(await(torque), Outcome::aborted());
  EXPECT_FALSE(torque.InTorque);
}

TEST_F(Torque, ANewEdgeWithTheSameInputsSendsNothing) {
  make_ready();
  auto& torque = add(MC_TorqueControl, {.Torque = 2, .Velocity = 50});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  drive().requests.clear();
  torque.Execute = false;
  run_cycles();
  EXPECT_TRUE(torque.InTorque) << "for one call after Execute fell";
  run_cycles();
  EXPECT_FALSE(torque.InTorque);
  EXPECT_TRUE(torque.Busy);

  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  EXPECT_TRUE(drive().written_par_ids().empty());

  torque.Torque = 3;
  trigger(torque);
  EXPECT_FALSE(torque.InTorque) << "until the drive can have seen the new torque";
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  EXPECT_THAT(drive().written_par_ids(), ElementsAre(ParId::SetTorque));
}

TEST_F(Torque, AnInvertedCountDirectionNegatesTheTorqueAndTheSpeedLimit) {
  described.with_parameters(
      [](KVX10AXIS_typ& p) { p.encoder.count_direction = CountDirection::Inverted; });
  make_ready();
  auto& torque = add(MC_TorqueControl, {.Torque = 2, .Velocity = 50});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.Active; }));
  EXPECT_EQ(written_real(ParId::SetTorque), -2.0f);
  EXPECT_EQ(written_real(ParId::TorqueMinSpeed), -motor_speed(50));
}

TEST_F(Torque, IsRefusedWhereItCannotRun) {
  make_ready();
  EXPECT_EQ(execute(MC_TorqueControl, {.TorqueRamp = -1}),
            Outcome::failed(ErrorCode::InvalidInput));
  auto& power = *this->power;
  power.Enable = false;
  run_cycles(20);
  EXPECT_EQ(execute(MC_TorqueControl, {.Torque = 1}), Outcome::failed(ErrorCode::ControllerOff));
}

struct TorqueOnTheSoftwareDrive : AxisRig {};

TEST_F(TorqueOnTheSoftwareDrive, IsNotForThisAxisType) {
  make_ready();
  EXPECT_EQ(execute(MC_TorqueControl, {.Torque = 1}),
            Outcome::failed(ErrorCode::NotForThisAxisType));
}

}  // namespace
}  // namespace kvx10::test
