// The rig of the tests of the cam couplings: a slave and a master on two software drives.
#pragma once

#include <utility>

#include <kvx10/mc/cam_coupling.hpp>

#include "cam_rig.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::test {

using mc::McObj;

/// The slave `axis` on node 1, the master on node 2, both with period 3600 and one drive unit to
/// the unit; the master turns at 1000 units/s, and cam table ID 1 rises by 100 over 360.
struct CamCoupling : CamRig {
  static constexpr std::int32_t period = 3600;
  static constexpr float master_speed = 1000;

  KVX10AXIS_typ master{};
  MC_CamTableSelect_typ* table = nullptr;

  CamCoupling() {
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

}  // namespace kvx10::test
