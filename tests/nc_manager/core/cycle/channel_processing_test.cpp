// What the NC cycle takes from the drives into the axis structures.

#include <cstring>

#include <gmock/gmock.h>

#include "core/records/records.hpp"
#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

struct ChannelProcessing : ManagerTest {
  ChannelProcessing() { use_emulated_drives(); }
};

TEST_F(ChannelProcessing, TheControllerBitOfTheStatusWordShowsInTheAxis) {
  // Turns on the controller of ax1 alone, so the zero in ax2 shows that the status bits of the two
  // axes are kept apart.
  make_ready(ax1);
  EXPECT_EQ(ax1.controller.on, 1);
  EXPECT_EQ(ax2.controller.on, 0);
  EXPECT_EQ(execute(ax1, actions::controller_off), NcStatus::Ok);
  // The bit follows the drive's status word, which arrives with the cyclic data, so it may change
  // some cycles after the command returns.
  EXPECT_TRUE(until([&] { return ax1.controller.on == 0; }));
}

TEST_F(ChannelProcessing, TheCycleFindsEveryChannelsAxesWhereTheChannelNamesThem) {
  start();
  nc::NcMod& mod = nc::own(ax1.nc_object.get())->mod();
  for (const nc::Channel& channel : mod.channels) {
    const nc::ChannelAxes axes = mod.axes_of(channel);
    // Compares addresses, not contents: axes_of() has to yield the very structures that the
    // channel points to, the real axis at 0 and the virtual one at 1.
    EXPECT_EQ(&axes.at(0), channel.axis);
    EXPECT_EQ(&axes.at(1), channel.virtual_axis);
  }
}

TEST_F(ChannelProcessing, WhatTheCycleShowsIsShownAgainOverAnApplicationsWrites) {
  use_virtual_axis();
  make_ready(ax1);
  // Copies of what the manager showed, taken before the structures are overwritten, serve as the
  // expected state.
  const KVX10AXIS_typ axis = ax1;
  const KVX10AXIS_typ virtual_axis = vax1;
  for (KVX10AXIS_typ* structure : {&ax1, &vax1}) {
    // Flipping a bit gives a wrong value whatever was there before, so the check does not depend
    // on the state reached.
    structure->network.initialised ^= 1;
    structure->network.phase = NetPhase::Waiting;
    structure->monitor.position += 1;
    structure->monitor.speed = -structure->monitor.speed;  // 0 becomes -0: other bits, same value
    structure->monitor.error ^= 1;
    structure->basis.in_position ^= 1;
    structure->movement = {MovementState::Homing, MovementDetail::None};
  }
  ax1.network.restart_detected ^= 1;
  ax1.homing.homed = 0;

  // Compares network and monitor byte by byte. With == the -0 in the speed would pass for 0, and a
  // cycle that left it there would go unnoticed.
  const auto shown_again = [](const KVX10AXIS_typ& now, const KVX10AXIS_typ& before) {
    return std::memcmp(&now.network, &before.network, sizeof(now.network)) == 0 &&
           std::memcmp(&now.monitor, &before.monitor, sizeof(now.monitor)) == 0 &&
           now.basis.in_position == before.basis.in_position &&
           now.movement.state == before.movement.state && now.homing.homed == before.homing.homed;
  };
  EXPECT_TRUE(until([&] { return shown_again(ax1, axis) && shown_again(vax1, virtual_axis); }));
}

TEST_F(ChannelProcessing, AnAxisIsHomedOnceItsHomingResultsAreRead) {
  start();
  // Cleared before the axis is made ready, so the single reads counted below are those that led to
  // homed.
  drive().requests.clear();
  make_ready(ax1);
  EXPECT_EQ(ax1.homing.homed, 1);
  EXPECT_EQ(drive().reads_of(ParId::HomingPulseDistance).size(), 1U);
  EXPECT_EQ(drive().reads_of(ParId::HomingOffset).size(), 1U);
}

TEST_F(ChannelProcessing, ADriveErrorIsFetchedIntoTheMessageBlock) {
  start();
  drive().requests.clear();
  drive().report_error(ErrorCode{6021}, 77);
  ASSERT_TRUE(until([&] { return ax1.message.count() != 0; }));
  EXPECT_EQ(drive().reads_of(ParId::ErrorRecord).size(), 1U);
  EXPECT_EQ(ax1.message.current.number, ErrorCode{6021});
  EXPECT_EQ(ax1.message.current.info, 77U);
  // Extra cycles give a second fetch the chance to show. Exactly one record may be in the axis
  // afterwards.
  plc().run_cycles(10);
  EXPECT_EQ(take_errors(ax1), only(ErrorCode{6021}, 77));
}

// The drive's error bit counts as cleared: once the timeout is acknowledged, the axis shows none.
TEST_F(ChannelProcessing, AnErrorRecordThatIsNeverAnsweredIsAskedForOnce) {
  start();
  // An empty answer list means that the drive never replies to this read, so the message that
  // appears comes from the manager's own timeout.
  drive().faults.answers[ParId::ErrorRecord] = {};
  drive().requests.clear();
  drive().report_error(ErrorCode{6021}, 77);
  ASSERT_TRUE(until([&] { return ax1.message.count() != 0; }));
  EXPECT_NE(take_error_numbers(ax1), std::vector<ErrorCode>{});
  // Long enough for a repeated request to be seen, if there were one.
  plc().run_cycles(50);
  EXPECT_EQ(drive().reads_of(ParId::ErrorRecord).size(), 1U);
  EXPECT_EQ(ax1.monitor.error, 0);
}

TEST_F(ChannelProcessing, AnErrorRecordWithoutANumberIsNoError) {
  start();
  drive().requests.clear();
  drive().report_error(ErrorCode{}, 77);
  // Waits for the read itself, because no message will ever come that could be waited for.
  ASSERT_TRUE(until([&] { return !drive().reads_of(ParId::ErrorRecord).empty(); }));
  plc().run_cycles(10);
  EXPECT_EQ(ax1.message.count(), 0);
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
}

TEST_F(ChannelProcessing, ANewOverrideIsSentOnce) {
  start();
  drive().requests.clear();
  // These are the values already in force, so writing them again is no change and nothing is sent.
  ax1.basis.override = {Override::full, Override::full};
  plc().run_cycles(20);
  EXPECT_TRUE(drive().writes_of(ParId::Override).empty());

  ax1.basis.override = {5000, 2500};
  plc().run_cycles(20);
  const auto writes = drive().writes_of(ParId::Override);
  ASSERT_EQ(writes.size(), 1U);
  // Both values travel in one write of two 16-bit words, the first at offset 0 and the second at
  // offset 2.
  EXPECT_EQ(writes[0].value<std::uint16_t>(0), 5000);
  EXPECT_EQ(writes[0].value<std::uint16_t>(2), 2500);
}

TEST_F(ChannelProcessing, ADriveWhoseCyclicDataStopIsReportedOnce) {
  machine.powerlink().cycle = 2ms;
  start();
  drive().faults.lost_cyclic_frames = host::forever;
  // Far more cycles than the limit, so a report that was repeated while the loss goes on would
  // appear as a second record.
  plc().run_cycles(20);
  EXPECT_EQ(take_errors(ax1), only(ErrorCode::CyclicDataTimeout, 8000));
  EXPECT_EQ(take_errors(ax2), ErrorRecords{});
}

// The limit is 3 cycles here: the watchdog counts only missed frames in a row.
TEST_F(ChannelProcessing, FramesThatComeBetweenShortGapsKeepTheDriveInitialised) {
  machine.powerlink().cycle = 2ms;
  start();
  for (int gap = 0; gap < 5; ++gap) {
    // Two frames are lost and two arrive in each round of four cycles. Ten are lost in total, well
    // over 3, but never more than two in a row.
    drive().faults.lost_cyclic_frames = 2;
    plc().run_cycles(4);
  }
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
  EXPECT_EQ(ax1.network.phase, NetPhase::Running);
}

TEST_F(ChannelProcessing, ADriveThatLosesItsCyclicDataAgainIsReportedAgain) {
  machine.powerlink().cycle = 2ms;
  start();
  // The second round shows that the report is armed again once the drive has come back.
  for (int loss = 0; loss < 2; ++loss) {
    drive().faults.lost_cyclic_frames = host::forever;
    plc().run_cycles(20);
    EXPECT_EQ(take_errors(ax1), only(ErrorCode::CyclicDataTimeout, 8000)) << "loss " << loss;
    drive().faults.lost_cyclic_frames = 0;
    // The drive must be running before the next loss, or there would be no new timeout to report.
    ASSERT_TRUE(until([&] { return ax1.network.phase == NetPhase::Running; }, 60s));
    // Drops whatever was recorded while the drive came back, so the next round sees its own error
    // alone.
    take_errors(ax1);
  }
}

}  // namespace
}  // namespace kvx10::test
