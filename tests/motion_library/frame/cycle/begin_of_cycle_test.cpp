// The order of the library's begin of cycle: every axis is followed in every cycle, and the
// channels take turns when one of them has had much to do. And the lines of a channel's record that
// it reads.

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
      paired[2 * index + 1] = {&virtual_apps[index],
                               &virtual_objects[index],
                               &channels[index],
                               &virtual_axis_par_ids,
                               {InitState::Tracking, true}};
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

TEST_F(BeginOfCycle, AVirtualAxisThatIsNotDeployedIsGivenUpForGoodWhileTheOthersAreFollowed) {
  virtual_objects[1].deployed = false;
  McObj& given_up = paired[3];
  cyclicBeginFunction(list);
  EXPECT_EQ(given_up.init.state, InitState::Failed);
  EXPECT_TRUE(given_up.init.done);

  virtual_objects[1].deployed = true;  // Only a new start deploys it.
  for (int cycle = 0; cycle < 3; ++cycle) {
    const auto speed = static_cast<float>(cycle + 1);
    set_speeds(speed);
    cyclicBeginFunction(list);
    EXPECT_EQ(given_up.init.state, InitState::Failed) << "cycle " << cycle;
    for (const McObj& axis : paired) {
      if (&axis == &given_up) continue;
      EXPECT_EQ(axis.parameters.actual_velocity, speed)
          << "cycle " << cycle << ", axis " << &axis - paired.data();
    }
  }
}

// At many axes a line that is touched once a cycle has left the caches by the next cycle.
TEST(ChannelRecord, WhatTheCycleOfARunningChannelReadsAndWritesLiesOnItsFirstLine) {
  const McAxisData channel;
  const auto lines_of = [&](const auto& member) {
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const std::byte*>(&member) -
                                                 reinterpret_cast<const std::byte*>(&channel));
    return std::pair{offset / 64, (offset + sizeof member - 1) / 64};
  };
  const std::pair<const char*, std::pair<std::size_t, std::size_t>> members[] = {
      {"data_points", lines_of(channel.data_points)},
      {"to_drive_frame", lines_of(channel.to_drive_frame)},
      {"from_drive_frame", lines_of(channel.from_drive_frame)},
      {"to_drive_frame_length", lines_of(channel.to_drive_frame_length)},
      {"from_drive_frame_length", lines_of(channel.from_drive_frame_length)},
      {"unusable", lines_of(channel.unusable)},
      {"encoder_attached", lines_of(channel.encoder_attached)},
      {"sending_set", lines_of(channel.sending_set)},
      {"exchanges_in_nc_class", lines_of(channel.exchanges_in_nc_class)},
      {"virtual_axis_given_up", lines_of(channel.virtual_axis_given_up)},
      {"cyclic.state", lines_of(channel.cyclic.state)},
      {"cyclic.read_slots_added", lines_of(channel.cyclic.read_slots_added)},
      {"cyclic.write_values_given", lines_of(channel.cyclic.write_values_given)},
      {"cyclic.exchange", lines_of(channel.cyclic.exchange)},
  };
  const std::pair<std::size_t, std::size_t> first_line{0, 0};
  for (const auto& [name, lines] : members) EXPECT_EQ(lines, first_line) << name;
}

}  // namespace
}  // namespace kvx10::mc
