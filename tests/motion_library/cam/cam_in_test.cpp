#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include <kvx10/mc/cam_coupling.hpp>
#include <kvx10/mc/par_id_access.hpp>

#include "cam_rig.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::test {
namespace {

using mc::McObj;

/// The slave `axis` on node 1, the master on node 2, both with period 3600 and one drive unit to
/// the unit; the master turns at 1000 units/s, and cam table ID 1 rises by 100 over 360.
struct CamIn : CamRig {
  static constexpr std::int32_t period = 3600;
  static constexpr float master_speed = 1000;

  KVX10AXIS_typ master{};
  MC_CamTableSelect_typ* table = nullptr;

  CamIn() {
    described.with_period(period, 1);
    machine.add_axis("Master", master).on_software_drive(2).with_period(period, 1);
  }

  McObj& slave_object() { return *axis.nc_object->mc_obj; }

  void start_master() {
    make_ready();
    make_ready(0, &master);
    store_object("line", line_profile(360, 100));
    MC_CamTableSelect_typ select{.Slave = &axis, .Execute = true, .Periodic = true};
    std::string_view{"line"}.copy(select.CamTable, sizeof select.CamTable - 1);
    ASSERT_EQ(execute(add(MC_CamTableSelect, select)), Outcome::done());
    auto& move = add(
        MC_MoveVelocity,
        {.Axis = &master, .Velocity = master_speed, .Acceleration = 1e6f, .Deceleration = 1e6f});
    trigger(move);
    ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  }

  MC_CamIn_typ& cam_in(MC_CamIn_typ inputs = {}) {
    if (inputs.Master == AxisRef{} && inputs.MasterParID == ParId::None) inputs.Master = &master;
    inputs.Slave = &axis;
    return add(MC_CamIn, inputs);
  }

  static MC_CamIn_typ scaled(float master_scaling, float slave_scaling, std::uint8_t id = 1) {
    return {.MasterScaling = master_scaling, .SlaveScaling = slave_scaling, .CamTableID = id};
  }

  void await_sync(MC_CamIn_typ& block) {
    trigger(block);
    ASSERT_TRUE(run_until([&] { return block.InSync || block.Error || block.CommandAborted; }, 20s))
        << "state " << int{block.State};
    ASSERT_TRUE(block.InSync) << to_underlying(block.ErrorID);
  }

  /// Runs the master by `distance` and tells how far the slave went meanwhile, and how many ends
  /// of profile the block has pulsed.
  std::pair<std::int32_t, int> follow(MC_CamIn_typ& block, std::int32_t distance) {
    const std::int32_t slave_from = axis.monitor.position;
    const std::int32_t master_from = master.monitor.position;
    int ends = 0;
    EXPECT_TRUE(run_until(
        [&] {
          ends += block.EndOfProfile ? 1 : 0;
          return master.monitor.position - master_from >= distance;
        },
        20s));
    return {axis.monitor.position - slave_from, ends};
  }

  /// How far the slave goes while the master goes `distance`.
  std::int32_t follow_master(std::int32_t distance) {
    const std::int32_t slave_from = axis.monitor.position;
    const std::int32_t master_from = master.monitor.position;
    EXPECT_TRUE(run_until([&] { return master.monitor.position - master_from >= distance; }, 20s));
    return axis.monitor.position - slave_from;
  }

  /// Where the cycle puts the master against its period.
  void run_master_into_period(std::int32_t at) {
    ASSERT_TRUE(run_until([&] { return master.monitor.position % period == at; }, 10s));
  }
};

TEST_F(CamIn, AnAbsoluteStartMovesTheSlaveToItsOffsetThenFollowsTheCamEveryPeriod) {
  start_master();
  MC_CamIn_typ inputs = scaled(10, 10);
  inputs.SlaveOffset = 500;
  auto& block = cam_in(inputs);
  await_sync(block);
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled);
  EXPECT_TRUE(block.Busy);

  run_master_into_period(0);
  EXPECT_NEAR(axis.monitor.position % 1000, 500, 2) << "the cam starts at the slave offset";
  const auto [gained, ends] = follow(block, 2 * period);
  EXPECT_NEAR(gained, 2000, 2) << "1000 a master period";
  EXPECT_EQ(ends, 2);

  EXPECT_NEAR(follow(block, period / 2).first, 500, 2) << "the cam is linear";
}

TEST_F(CamIn, TriggeredAgainItChangesTheFactorFromTheNextPeriodWithoutACommand) {
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  run_master_into_period(period / 4);
  writes.clear();
  block.Execute = false;
  run_cycles();
  EXPECT_FALSE(block.InSync);
  EXPECT_TRUE(block.Busy) << "the coupling stays";
  block.SlaveScaling = 20;
  block.Execute = true;
  run_cycles(3);
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_THAT(
      writes,
      testing::Not(testing::Contains(testing::Field(&DriveWrite::par_id, ParId::AutomatCommand))));
  EXPECT_THAT(writes, testing::Contains(DriveWrite{ParId::AutomatSlaveFactor, 20}));

  run_master_into_period(0);
  const auto [gained, ends] = follow(block, period);
  EXPECT_NEAR(gained, 2000, 2);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(block.InSync);
}

TEST_F(CamIn, CamOutLetsTheSlaveGoOnAtItsSpeedAndAbortsTheCoupling) {
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  auto& out = add(MC_CamOut, {.Slave = &axis});
  EXPECT_EQ(execute(out), Outcome::done());
  EXPECT_EQ(await(block), Outcome::aborted());
  EXPECT_EQ(slave_object().state, McAxisState::ContinuousMotion);
  const std::int32_t from = axis.monitor.position;
  run_for(1s);
  EXPECT_NEAR(axis.monitor.position - from, 1000.0 / 3.6, 3) << "at the cam's speed";

  auto& again = add(MC_CamOut, {.Slave = &axis});
  EXPECT_EQ(execute(again), Outcome::failed(ErrorCode::MovementNotAllowed));
}

TEST_F(CamIn, AProfileThatIsNotPeriodicEndsByItselfInStandstill) {
  start_master();
  auto& block = cam_in(scaled(1000, 500, cam_table_id::linear_once));
  block.StartMode = CamStartMode::Direct;
  trigger(block);
  int ends = 0;
  ASSERT_TRUE(run_until(
      [&] {
        ends += block.EndOfProfile ? 1 : 0;
        return !block.Busy;
      },
      10s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_FALSE(block.InSync);
  EXPECT_GE(ends, 1);
  auto& status = add(MC_ReadStatus, {.Axis = &axis, .Enable = true});
  run_cycles(2);
  EXPECT_TRUE(status.StandStill);
}

TEST_F(CamIn, AMasterParIdOnTheSlavesDriveCouplesWithoutATransferAndFreesTheList) {
  start_master();
  MC_CamIn_typ inputs = scaled(1, 1, cam_table_id::linear_periodic);
  inputs.MasterParID = ParId{584};
  inputs.StartMode = CamStartMode::Relative;
  auto& block = cam_in(inputs);
  trigger(block);
  ASSERT_TRUE(
      run_until([&] { return slave_object().state == McAxisState::CamCoupled || block.Error; }));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().coupling_master.given, ParId{584});
  EXPECT_EQ(slave_object().coupling_master.max_master_speed, 0.5f);

  std::int32_t value = 7;
  auto& write =
      add(MC_QX_WriteParID,
          {.Axis = &axis, .ParID = ParId{584}, .DataAddress = &value, .DataType = ParType::I4});
  EXPECT_EQ(execute(write), Outcome::done());
}

TEST_F(CamIn, AMasterParIdChangedWhileCoupledHaltsTheSlaveBeforeTheErrorShows) {
  start_master();
  auto& block = cam_in(scaled(10, 10));
  await_sync(block);
  block.MasterParID = ParId{584};
  ASSERT_TRUE(run_until([&] { return !block.Busy; }));
  EXPECT_EQ(Outcome::of(block), Outcome::failed(ErrorCode::MasterParIdChanged));
  EXPECT_FALSE(axis.movement.state != MovementState::None) << "it stands";
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
}

struct RefusedStart {
  const char* what;
  MC_CamIn_typ inputs;
  ErrorCode error;
};

TEST_F(CamIn, WrongInputsAreRefusedBeforeAnythingIsSent) {
  start_master();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const RefusedStart cases[] = {
      {"cam table ID 15", scaled(10, 10, 15), ErrorCode::CamTableIdInvalid},
      {"cam table ID 253", scaled(10, 10, 253), ErrorCode::CamTableIdInvalid},
      {"start mode 3",
       {.MasterScaling = 10, .SlaveScaling = 10, .StartMode = CamStartMode{3}, .CamTableID = 1},
       ErrorCode::InvalidInput},
      {"master scaling below a unit", scaled(0.5f, 10), ErrorCode::InvalidInput},
      {"master scaling NaN", scaled(nan, 10), ErrorCode::InvalidInput},
      {"slave scaling beyond 32 bits", scaled(10, 1e10f), ErrorCode::InvalidInput},
      {"master offset NaN",
       {.MasterOffset = nan, .MasterScaling = 10, .SlaveScaling = 10, .CamTableID = 1},
       ErrorCode::InvalidInput},
  };
  for (const RefusedStart& refused : cases) {
    writes.clear();
    auto& block = cam_in(refused.inputs);
    EXPECT_EQ(execute(block), Outcome::failed(refused.error)) << refused.what;
    EXPECT_TRUE(writes.empty()) << refused.what;
    EXPECT_EQ(slave_object().state, McAxisState::StandStill) << refused.what;
  }
}

struct QxCamIn : CamIn {
  MC_QX_CamIn_typ& qx(QxCamMode mode, MC_QX_CamIn_typ inputs = {}) {
    inputs.Master = &master;
    inputs.Slave = &axis;
    inputs.CamTableID = 1;
    inputs.MasterFactor = 10;
    inputs.SlaveFactor = 10;
    inputs.Mode = mode;
    return add(MC_QX_CamIn, inputs);
  }

  void enable(MC_QX_CamIn_typ& block) {
    block.Enable = true;
    ASSERT_TRUE(run_until([&] { return block.Active || block.Error; }, 10s))
        << "state " << int{block.State};
    ASSERT_TRUE(block.Active) << to_underlying(block.ErrorID);
  }

  bool run_until_shown(MC_QX_CamIn_typ& block, bool MC_QX_CamIn_typ::*output) {
    return run_until([&] { return block.*output || block.Error || block.CommandAborted; }, 20s) &&
           block.*output;
  }
};

TEST_F(QxCamIn, EnableProgramsWithoutMovingThenStartLeadsInAndLeaveLeadsOut) {
  start_master();
  auto& block = qx(QxCamMode::LeadInCamLeadOut, {.LeadInMasterDistance = 1800,
                                                 .LeadInSlaveDistance = 500,
                                                 .LeadOutMasterDistance = 1800,
                                                 .LeadOutSlaveDistance = 500});
  const std::int32_t standing = axis.monitor.position;
  enable(block);
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
  EXPECT_EQ(axis.monitor.position, standing);

  block.Start = true;
  EXPECT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InLeadIn)) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled);
  EXPECT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
  EXPECT_TRUE(block.InSync);
  block.Start = false;

  block.Leave = true;
  EXPECT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InLeadOut)) << to_underlying(block.ErrorID);
  ASSERT_TRUE(run_until([&] { return !block.InSync || block.Error; }, 20s));
  EXPECT_TRUE(block.Active) << to_underlying(block.ErrorID);
  block.Leave = false;
  ASSERT_TRUE(run_until([&] { return slave_object().state == McAxisState::StandStill; }));
  run_for(100ms);
  const std::int32_t stood = axis.monitor.position;
  run_for(200ms);
  EXPECT_EQ(axis.monitor.position, stood) << "it stands";

  block.Start = true;
  EXPECT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << "a second start couples again";
}

TEST_F(QxCamIn, ALeaveWithALeadOutPositionLeadsOutWhenTheMasterPassesItWithinTheCam) {
  start_master();
  auto& block =
      qx(QxCamMode::CamLeadOut,
         {.LeadOutPosition = 1800, .LeadOutMasterDistance = 1000, .LeadOutSlaveDistance = 300});
  enable(block);
  block.Start = true;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
  block.Start = false;
  run_master_into_period(300);
  block.Leave = true;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InLeadOut)) << to_underlying(block.ErrorID);
  EXPECT_NEAR(master.monitor.position % period, 1800, 10) << "not at the end of the cycle";
}

TEST_F(QxCamIn, ADirectStartEntersTheCamWhereTheMasterStandsAndLeaveEndsItAtOnce) {
  start_master();
  auto& block = qx(QxCamMode::DirectCam, {.MasterStartPosition = 100});
  enable(block);
  writes.clear();
  block.Start = true;
  const std::int32_t into = (master.monitor.position - 100) % period;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
  const auto entry = std::ranges::find(writes, ParId::AutomatStartDistance, &DriveWrite::par_id);
  ASSERT_NE(entry, writes.end());
  EXPECT_NEAR(entry->value, into, 3) << "the master's way from the start position";
  EXPECT_NEAR(follow_master(period / 2), 500, 2);
  block.Leave = true;
  ASSERT_TRUE(run_until([&] { return !block.InSync; }, 2s));
  EXPECT_TRUE(block.Active);
}

TEST_F(QxCamIn, UpdateChangesTheRunningCamOnlineAndSendsNothingWhenNothingChanged) {
  start_master();
  auto& block = qx(QxCamMode::Cam);
  enable(block);
  block.Start = true;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
  block.Start = false;
  run_cycles(2);

  writes.clear();
  block.Update = true;
  ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error; }));
  EXPECT_TRUE(writes.empty()) << "nothing has changed";
  block.Update = false;
  run_cycles();
  EXPECT_FALSE(block.UpdateDone);

  block.SlaveFactor = 20;
  block.Update = true;
  ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error; }));
  EXPECT_THAT(writes, testing::Contains(DriveWrite{ParId::AutomatSlaveFactor, 20}));
  run_master_into_period(0);
  EXPECT_NEAR(follow_master(period), 2000, 2);
  EXPECT_TRUE(block.InCam);
}

TEST_F(QxCamIn, EnableFalseWhileCoupledHaltsTheSlaveWithoutAnError) {
  start_master();
  auto& block = qx(QxCamMode::Cam);
  enable(block);
  block.Start = true;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
  block.Enable = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_FALSE(block.Active);
  EXPECT_FALSE(axis.movement.state != MovementState::None);
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
}

TEST_F(QxCamIn, RestartAfterAHaltCarriesOnFromWhereTheSlaveStandsWithoutAJump) {
  start_master();
  auto& block = qx(QxCamMode::Cam);
  enable(block);
  block.Start = true;
  ASSERT_TRUE(run_until_shown(block, &MC_QX_CamIn_typ::InCam)) << to_underlying(block.ErrorID);
  block.Start = false;
  block.Enable = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);

  enable(block);
  EXPECT_FALSE(block.InCam) << "it stands";
  block.Restart = true;
  std::int32_t last = axis.monitor.position;
  std::int32_t largest_step = 0;
  ASSERT_TRUE(run_until(
      [&] {
        largest_step = std::max(largest_step, std::abs(axis.monitor.position - last));
        last = axis.monitor.position;
        return block.InCam || block.Error || block.CommandAborted;
      },
      20s))
      << to_underlying(block.ErrorID);
  ASSERT_TRUE(block.InCam) << to_underlying(block.ErrorID);
  block.Restart = false;
  run_cycles(3);
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled) << int{block.State};
  EXPECT_NEAR(follow_master(period), 1000, 2) << "it follows the cam again";
  EXPECT_LE(largest_step, 10) << "no jump on the restart";
}

TEST_F(QxCamIn, WrongInputsAreRefusedBeforeAnythingIsSent) {
  start_master();
  struct Case {
    QxCamMode mode;
    std::uint8_t cam;
    ErrorCode error;
  };
  for (const Case& refused : {Case{QxCamMode{1}, 1, ErrorCode::InvalidInput},
                              Case{QxCamMode{12}, 1, ErrorCode::InvalidInput},
                              Case{QxCamMode::Cam, 0, ErrorCode::CamTableIdInvalid},
                              Case{QxCamMode::Cam, 15, ErrorCode::CamTableIdInvalid}}) {
    writes.clear();
    auto& block = qx(refused.mode);
    block.CamTableID = refused.cam;
    block.Enable = true;
    ASSERT_TRUE(run_until([&] { return block.Error; }));
    EXPECT_EQ(block.ErrorID, refused.error) << to_underlying(refused.mode);
    EXPECT_TRUE(writes.empty());
  }
}

struct CamInOnPowerlink : AxisRig {
  CamInOnPowerlink() {
    use_emulated_drive();
    use_virtual_axis();
  }

  std::ptrdiff_t first_write(ParId par_id) {
    const auto ids = drive().written_par_ids();
    const auto found = std::ranges::find(ids, par_id);
    return found == ids.end() ? -1 : found - ids.begin();
  }
};

TEST_F(CamInOnPowerlink, ASlaveInTorqueModeIsHandedBackToThePositionControllerBeforeItMoves) {
  make_ready();
  auto& torque = add(MC_TorqueControl, {.Axis = &axis, .Torque = 2, .Velocity = 50});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  ASSERT_EQ(axis.nc_object->mc_obj->state, McAxisState::TorqueControl);
  drive().requests.clear();
  auto& block = add(MC_CamIn, {.Master = &virtual_axis,
                               .Slave = &axis,
                               .MasterScaling = 100,
                               .SlaveScaling = 100,
                               .CamTableID = cam_table_id::linear_periodic});
  trigger(block);
  ASSERT_TRUE(run_until([&] { return first_write(ParId::StartAbsoluteMove) >= 0 || block.Error; }));
  const auto torque_off = drive().writes_of(ParId::TorqueCommand);
  ASSERT_FALSE(torque_off.empty());
  EXPECT_EQ(torque_off.front().value<std::uint16_t>(), 259);
  for (const ParId written : {ParId::EnableInputPositiveDeceleration,
                              ParId::EnableInputNegativeDeceleration, ParId::TorqueCommand}) {
    EXPECT_GE(first_write(written), 0) << to_underlying(written);
    EXPECT_LT(first_write(written), first_write(ParId::StartAbsoluteMove))
        << to_underlying(written);
  }
}

}  // namespace
}  // namespace kvx10::test
