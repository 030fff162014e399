// The order of the library's begin of cycle: every axis is followed in every cycle, and the channels
// take turns when one of them has had much to do.

#include "frame/cycle/hooks.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

/// Each drive with its virtual axis, the two laid out in the list as the library lays them out.
struct BeginOfCycle : BareTest {
  std::array<KVX10AXIS_typ, count> virtual_apps{};
  std::array<NcObj, count> virtual_objects;
  std::array<McObj, 2 * count> paired;
  McList list;

  BeginOfCycle() {
    for (std::size_t index = 0; index < count; ++index) {
      follow(drives[index].app, drives[index].object);
      follow(virtual_apps[index], virtual_objects[index]);
      virtual_objects[index].structure = &virtual_apps[index];
      virtual_objects[index].nc_mod = &drives[index].nc_mod;
      paired[2 * index] = axes[index];
      paired[2 * index + 1] = {&virtual_apps[index], &virtual_objects[index], &channels[index],
                               &virtual_axis_par_ids, {InitState::Tracking, true}};
      paired[2 * index + 1].back_pointer = &virtual_objects[index];
      paired[2 * index].init = {InitState::Tracking, true};
      channels[index].axis = &paired[2 * index];
      channels[index].virtual_axis = &paired[2 * index + 1];
      drives[index].app.network.system_started = 1;  // Taking the drive up is much to do.
      channels[index].cyclic.state = CyclicState::AwaitNetwork;
    }
    list.channels = channels;
    list.axes = paired;
  }

  static void follow(KVX10AXIS_typ& app, NcObj& object) {
    app.nc_object = &object;
    app.network.initialised = 1;
    app.homing.homed = 1;
    object.self = &object;
    object.deployed = object.channel_present = true;
  }

  void set_speeds(float speed) {
    for (std::size_t index = 0; index < count; ++index) {
      drives[index].app.monitor.speed = virtual_apps[index].monitor.speed = speed;
    }
  }
};

TEST_F(BeginOfCycle, AChannelThatHadMuchToDoLeavesTheOthersToTheNextCycleButNoAxis) {
  using enum CyclicState;
  const std::array<std::array<CyclicState, count>, 5> after_cycle{{
      {Restore, AwaitNetwork, AwaitNetwork},
      {Restore, Restore, AwaitNetwork},
      {Restore, Restore, Restore},
      {Restore, Restore, Restore},  // The turn has come round: no channel runs.
      {CheckDataPoints, CheckDataPoints, CheckDataPoints},
  }};
  for (std::size_t cycle = 0; cycle < after_cycle.size(); ++cycle) {
    const auto speed = static_cast<float>(cycle + 1);
    set_speeds(speed);
    cyclicBeginFunction(list);
    for (std::size_t index = 0; index < count; ++index) {
      EXPECT_EQ(channels[index].cyclic.state, after_cycle[cycle][index])
          << "cycle " << cycle << ", channel " << index;
    }
    for (const McObj& axis : paired) {
      EXPECT_EQ(axis.parameters.actual_velocity, speed)
          << "cycle " << cycle << ", axis " << &axis - paired.data();
    }
  }
}

}  // namespace
}  // namespace kvx10::mc
