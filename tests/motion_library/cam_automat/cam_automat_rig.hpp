// A slave on the software drive with its channel's virtual axis as the master, one drive unit to
// the unit, and the program of the configuration blocks: start at master 1000 every 4000, state 1
// doubles the master over 1000 units and ends in state 0 again.
#pragma once

#include <kvx10/mc/cam_automat.hpp>

#include "frame/records/mc_obj.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::mc {

class CamAutomatRig : public test::AxisRig {
 protected:
  static constexpr float master_speed = 500;  ///< [units/s]

  CamAutomatRig() { described.with_period(0, 1); }

  /// The master.
  host::AxisDescription& master_described = use_virtual_axis().with_period(0, 1);

  /// Powers and homes the slave and starts the master at `master_speed`.
  void start_master() {
    make_ready();
    auto& move = add(MC_MoveVelocity, {.Axis = &virtual_axis,
                                       .Velocity = master_speed,
                                       .Acceleration = 1e6f,
                                       .Deceleration = 1e6f});
    trigger(move);
    ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  }

  /// Programs the two states with the three configuration blocks.
  void configure() {
    EXPECT_EQ(execute(MC_QX_InitAutPar, {.Master = &virtual_axis,
                                         .Slave = &axis,
                                         .StartPosition = 1000,
                                         .StartInterval = 4000,
                                         .MaxMasterVelocity = 1000}),
              test::Outcome::done());
    EXPECT_EQ(execute(MC_QX_InitAutState, {.Master = &virtual_axis,
                                           .Slave = &axis,
                                           .StateIndex = 1,
                                           .CamDataIndex = 0xFFFF,
                                           .MasterFactor = 1000,
                                           .SlaveFactor = 2000}),
              test::Outcome::done());
    EXPECT_EQ(execute(MC_QX_InitAutEvent, {.StateIndex = 0, .EventType = 10, .NextState = 1}),
              test::Outcome::done());
    EXPECT_EQ(execute(MC_QX_InitAutEvent, {.StateIndex = 1, .EventType = 12, .NextState = 0}),
              test::Outcome::done());
  }

  /// The same program as the data of `MC_QX_InitAutData` and `MC_QX_AutControl`.
  void two_states(AutUserData& data) {
    data.Master = &virtual_axis;
    data.StartPosition = 1000;
    data.StartInterval = 4000;
    data.MaxMasterVelocity = 1000;
    data.States[0].Events[0] = {.Type = 10, .NextState = 1};
    AutUserState& state = data.States[1];
    state.CamDataIndex = 0xFFFF;
    state.MasterFactor = 1000;
    state.SlaveFactor = 2000;
    state.Events[0] = {.Type = 12, .NextState = 0};
  }

  void run_master_to(std::int32_t position) {
    ASSERT_TRUE(run_until([&] { return master_position() >= position; }));
  }

  [[nodiscard]] const McObj& slave() const { return *axis.nc_object->mc_obj; }
  [[nodiscard]] McObj& slave_object() { return *axis.nc_object->mc_obj; }
  [[nodiscard]] std::int32_t master_position() const { return virtual_axis.monitor.position; }
  [[nodiscard]] std::int32_t slave_position() const { return axis.monitor.position; }
};

}  // namespace kvx10::mc
