// Torque mode on an emulated POWERLINK drive, through the library, the NC manager and the drive.

#include <cmath>

#include <gmock/gmock.h>

#include "frame/records/mc_obj.hpp"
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
  EXPECT_EQ(execute(MC_TorqueControl, {.Torque = std::nanf("")}),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_TorqueControl, {.Torque = 1, .Velocity = INFINITY}),
            Outcome::failed(ErrorCode::InvalidInput));
  auto& power = *this->power;
  power.Enable = false;
  run_cycles(20);
  EXPECT_EQ(execute(MC_TorqueControl, {.Torque = 1}), Outcome::failed(ErrorCode::ControllerOff));
}

struct QxTorque : Torque {
  QxTorque() {
    described.with_parameters([](KVX10AXIS_typ& p) { p.controller.speed.gain = 0.5f; });
  }

  MC_QX_TorqueControl_typ& add_torque(MC_QX_TorqueControl_typ inputs) {
    if (inputs.PositiveSpeedLimit == 0) inputs.PositiveSpeedLimit = 50;
    if (inputs.NegativeSpeedLimit == 0) inputs.NegativeSpeedLimit = -50;
    return add(MC_QX_TorqueControl, inputs);
  }
};

TEST_F(QxTorque, EndsTorqueModeWhenExecuteFallsAndHandsTheAxisBack) {
  make_ready();
  drive().requests.clear();
  auto& torque = add_torque({.Torque = 2, .StartTorque = true});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  EXPECT_TRUE(torque.Active);
  EXPECT_FALSE(torque.ReadyToStart);
  EXPECT_THAT(torque_commands(), ElementsAre(torque_on));

  drive().requests.clear();
  torque.Execute = false;
  ASSERT_TRUE(run_until([&] { return !torque.Busy; }));
  EXPECT_EQ(Outcome::of(torque), Outcome::none());
  EXPECT_THAT(torque_commands(), ElementsAre(torque_off));
  EXPECT_EQ(written_real(ParId::EnableInputPositiveDeceleration),
            axis.limits.maximum.positive_deceleration);
  EXPECT_EQ(written_real(ParId::EnableInputNegativeDeceleration),
            axis.limits.maximum.negative_deceleration);
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
  EXPECT_EQ(drive().read<std::uint16_t>(ParId::TorqueStatus) & 1, 0);
}

TEST_F(QxTorque, ATorqueHeldAtItsLimitTooLongIsEndedWithAnError) {
  make_ready();
  drive().requests.clear();
  auto& torque = add_torque({.Torque = 2,
                             .Mode = torque_mode::supervise_time_limit,
                             .TimeLimit = 0.1f,
                             .StartTorque = true});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.Active; }));
  drive().set(ParId::TorqueStatus, drive().read<std::uint16_t>(ParId::TorqueStatus) | 4);
  run_for(90ms);
  EXPECT_TRUE(torque.Active);
  EXPECT_TRUE(torque.StatusBit2);
  EXPECT_EQ(await(torque), Outcome::failed(ErrorCode::TorqueTimeLimitExceeded));
  EXPECT_THAT(torque_commands(), ElementsAre(torque_on, torque_off));
  EXPECT_FALSE(torque.Active);
  EXPECT_FALSE(torque.StatusBit2);
}

TEST_F(QxTorque, WaitsForStartTorqueAndTakesAnUpdateWithOnlyWhatChanged) {
  make_ready();
  auto& torque = add_torque({.Torque = 2});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.ReadyToStart; }));
  EXPECT_FALSE(torque.Active);
  EXPECT_TRUE(torque_commands().empty());

  torque.StartTorque = true;
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  EXPECT_FALSE(torque.ReadyToStart);

  drive().requests.clear();
  torque.TorqueRamp = 5;
  torque.Update = true;
  ASSERT_TRUE(run_until([&] { return torque.Updated; }));
  EXPECT_THAT(drive().written_par_ids(), ElementsAre(ParId::TorqueRamp));
  EXPECT_EQ(written_real(ParId::TorqueRamp), 5.0f);
  EXPECT_TRUE(torque.Active);

  drive().requests.clear();
  torque.Update = false;
  run_cycles();
  torque.Update = true;
  ASSERT_TRUE(run_until([&] { return torque.Updated; }));
  EXPECT_TRUE(drive().written_par_ids().empty()) << "nothing has changed";
}

TEST_F(QxTorque, ExecuteFallingDuringAnUpdateStillEndsTorqueMode) {
  make_ready();
  float load = 1;
  // Called before the torque block, it keeps the parameter list from it for a while.
  auto& writer =
      add(MC_QX_WriteParID,
          {.ParID = ParId::FeedForwardLoadTorque, .DataAddress = &load, .DataType = ParType::R4});
  auto& torque = add_torque({.Torque = 2, .StartTorque = true});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  drive().requests.clear();
  torque.Torque = 3;
  torque.Update = true;
  writer.Execute = true;
  run_cycles();
  ASSERT_EQ(torque.State, 30) << "the update waits for the list";
  torque.Execute = false;
  ASSERT_TRUE(run_until([&] { return !torque.Busy; }));
  EXPECT_THAT(torque_commands(), ElementsAre(torque_off));
  EXPECT_EQ(drive().read<std::uint16_t>(ParId::TorqueStatus) & 1, 0);
}

TEST_F(QxTorque, TheDriveStartsTorqueModeOnItsEvent) {
  constexpr ParId event{584};
  make_ready();
  write_par(event, std::uint32_t{0});
  auto& torque = add_torque({.Torque = 2, .EventParID = event});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.ReadyToStart; })) << "armed";
  EXPECT_FALSE(torque.Active);
  drive().write(event, std::uint32_t{1});
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  EXPECT_TRUE(torque.Active);
  EXPECT_FALSE(torque.ReadyToStart);
  EXPECT_TRUE(torque_commands().empty()) << "the drive started it";
}

TEST_F(QxTorque, AnErrorWhileArmedDisarmsTheEventAndHandsTheAxisBack) {
  use_virtual_axis();
  make_ready();
  auto& torque = add_torque({.Torque = 2, .EventParID = ParId{584}});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.ReadyToStart; }));
  run_cycles(2);
  ASSERT_EQ(axis.plcopen_state, PlcopenState::ContinuousMotion);
  drive().requests.clear();
  torque.Axis = &virtual_axis;
  EXPECT_EQ(await(torque), Outcome::failed(ErrorCode::AxisChanged));
  const auto event_start = drive().writes_of(ParId::EventStartMode);
  ASSERT_EQ(event_start.size(), 1U);
  EXPECT_EQ(event_start.back().value<std::uint16_t>(), 0) << "disarmed";
  EXPECT_THAT(torque_commands(), ElementsAre(torque_off));
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
}

TEST_F(QxTorque, APlainTorqueControlThatFindsItsValuesOnTheDriveStillTakesTheAxis) {
  make_ready();
  auto& qx = add_torque({.Torque = 2, .Mode = torque_mode::window_from_axis, .StartTorque = true});
  trigger(qx);
  ASSERT_TRUE(run_until([&] { return qx.InTorque; }));
  drive().requests.clear();
  const float top_speed = axis.limits.maximum.positive_speed / units_factor;
  auto& torque = add(MC_TorqueControl, {.Torque = 2, .Velocity = top_speed});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  for (const ParId each : {ParId::TorqueCommand, ParId::SetTorque, ParId::TorqueMaxSpeed,
                           ParId::TorqueMinSpeed, ParId::TorqueSpeedRate}) {
    EXPECT_THAT(drive().writes_of(each), testing::IsEmpty()) << "the drive has every value";
  }
  EXPECT_EQ(await(qx), Outcome::aborted());
  EXPECT_TRUE(torque.Active);
}

TEST_F(QxTorque, TheWindowIsNarrowedOnceByTheSpeedControllersOffset) {
  constexpr float torque_constant = 1.4142135f;
  make_ready();
  drive().set(ParId::MotorTorqueConstant, torque_constant);
  float load = 1;
  auto& writer =
      add(MC_QX_WriteParID,
          {.ParID = ParId::FeedForwardLoadTorque, .DataAddress = &load, .DataType = ParType::R4});
  auto& torque =
      add_torque({.Torque = 0.01f, .Mode = torque_mode::narrow_window, .StartTorque = true});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.Active; }));
  torque.PositiveSpeedLimit = 60;
  torque.NegativeSpeedLimit = -60;
  torque.Update = true;
  writer.Execute = true;  // It takes the list first: the update has to try once more.
  run_cycles();
  ASSERT_EQ(torque.State, 30);
  ASSERT_TRUE(run_until([&] { return torque.Updated; }));
  const float offset = 0.01f / (torque_constant / 1.4142135f * axis.controller.speed.gain);
  EXPECT_FLOAT_EQ(written_real(ParId::TorqueMaxSpeed), motor_speed(60) - offset);
  EXPECT_FLOAT_EQ(written_real(ParId::TorqueMinSpeed), -motor_speed(60) + offset);
}

TEST_F(QxTorque, NarrowingNeedsATorqueConstant) {
  make_ready();
  drive().set(ParId::MotorTorqueConstant, 0.0f);
  EXPECT_EQ(execute(add_torque({.Torque = 2, .Mode = torque_mode::narrow_window})),
            Outcome::failed(ErrorCode::InternalError));
  drive().set(ParId::MotorTorqueConstant, 1.0f);
  auto& too_narrow = add_torque({.Torque = 1e6f, .Mode = torque_mode::narrow_window});
  EXPECT_EQ(execute(too_narrow), Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(QxTorque, AfterADriveRestartEveryValueIsSentAgain) {
  make_ready();
  auto& torque = add_torque({.Torque = 2, .Mode = torque_mode::ignore_homing, .StartTorque = true});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  torque.Execute = false;
  ASSERT_TRUE(run_until([&] { return !torque.Busy; }));

  drive().power_cycle();
  ASSERT_TRUE(run_until([&] { return axis.network.system_started != 0; }, 60s));
  ASSERT_TRUE(run_until([&] { return axis.network.initialised != 0; }, 60s));
  power->Enable = false;
  EXPECT_EQ(execute(MC_Reset), Outcome::done());
  const auto& library_axis = *axis.nc_object->mc_obj;
  ASSERT_TRUE(run_until([&] { return library_axis.init.state == mc::InitState::Running; }, 60s));
  power->Enable = true;
  ASSERT_TRUE(run_until([&] { return power->Status; }));
  drive().requests.clear();
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  EXPECT_EQ(written_real(ParId::SetTorque), 2.0f) << "the drive has forgotten it";
  EXPECT_EQ(drive().writes_of(ParId::TorqueRamp).size(), 1U);
}

TEST_F(QxTorque, AMoveTakesTheAxisOutOfTorqueModeAndAbortsTheBlock) {
  make_ready();
  auto& torque = add_torque({.Torque = 2, .StartTorque = true});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  drive().requests.clear();
  ASSERT_EQ(execute(MC_MoveAdditive,
                    {.Distance = 10, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000}),
            Outcome::done());
  EXPECT_EQ(await(torque), Outcome::aborted());
  EXPECT_THAT(torque_commands(), ElementsAre(torque_off));
  EXPECT_FALSE(torque.Active);
  EXPECT_FALSE(torque.Busy);
}

TEST_F(QxTorque, ASetTorqueParIDReplacesTheTorque) {
  make_ready();
  drive().requests.clear();
  auto& torque = add_torque({.Torque = 2, .SetTorqueParID = ParId{584}, .StartTorque = true});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.Active; }));
  EXPECT_EQ(drive().read<std::uint16_t>(ParId::SetTorqueSource), 584);
  EXPECT_TRUE(drive().writes_of(ParId::SetTorque).empty());
}

TEST_F(QxTorque, ANewWindowMovesTheBoundAwayFromTheOldOneFirst) {
  make_ready();
  auto& torque = add_torque({.Torque = 2, .StartTorque = true});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.Active; }));
  const auto update = [&](float negative, float positive) {
    drive().requests.clear();
    torque.NegativeSpeedLimit = negative;
    torque.PositiveSpeedLimit = positive;
    torque.Update = false;
    run_cycles();
    torque.Update = true;
    EXPECT_TRUE(run_until([&] { return torque.Updated; }));
    return drive().written_par_ids();
  };
  EXPECT_THAT(update(60, 70), ElementsAre(ParId::TorqueMaxSpeed, ParId::TorqueMinSpeed));
  EXPECT_THAT(update(-20, -10), ElementsAre(ParId::TorqueMinSpeed, ParId::TorqueMaxSpeed));
}

TEST_F(QxTorque, RefusesInputsThatMakeNoWindowOrNoMode) {
  const struct {
    std::uint16_t mode;
    float time_limit;
    float positive;
    ErrorCode error;
  } cases[] = {
      {torque_mode::window_from_axis | torque_mode::narrow_window, 0, 50, ErrorCode::InvalidInput},
      {16, 0, 50, ErrorCode::InvalidInput},
      {0, 3600.1f, 50, ErrorCode::InvalidInput},
      {0, -1, 50, ErrorCode::InvalidInput},
      {0, 0, -50, ErrorCode::InvalidInput},  // The window is closed.
      {0, std::nanf(""), 50, ErrorCode::InvalidInput},
      {0, 0, std::nanf(""), ErrorCode::InvalidInput},
  };
  make_ready();
  for (const auto& each : cases) {
    auto& torque = add(MC_QX_TorqueControl, {.PositiveSpeedLimit = each.positive,
                                             .NegativeSpeedLimit = -50,
                                             .Mode = each.mode,
                                             .TimeLimit = each.time_limit});
    EXPECT_EQ(execute(torque), Outcome::failed(each.error)) << each.mode << " " << each.time_limit;
  }
  auto& longest = add_torque({.TimeLimit = 3600});
  trigger(longest);
  EXPECT_TRUE(run_until([&] { return longest.ReadyToStart; }));
}

struct TorqueOnTheSoftwareDrive : AxisRig {};

TEST_F(TorqueOnTheSoftwareDrive, IsNotForThisAxisType) {
  make_ready();
  EXPECT_EQ(execute(MC_TorqueControl, {.Torque = 1}),
            Outcome::failed(ErrorCode::NotForThisAxisType));
}

}  // namespace
}  // namespace kvx10::test
