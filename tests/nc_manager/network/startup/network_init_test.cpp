/*
 * Brings drives up on the bench's network, interrupts them by unplugging, power loss or an
 * unanswered request, and checks how they get running again. The fixture's initial parameter is
 * the marker: UserInteger1 starts at 7, the tests write 9, and the value read after the return
 * tells whether the drive kept its memory or got its initial parameters anew. Where await_loss is
 * used, it also takes the timeout error, so that a later check can ask for an empty list.
 */
#include "../network_bench.hpp"

namespace kvx10::test {
namespace {

struct SingleDriveInit : NetworkTest {
  SingleDriveInit() { machine.axis("Ax1").with_initial_parameter(ParId::UserInteger1, 7); }

  void await_loss() {
    ASSERT_TRUE(until([&] { return ax1.network.phase == NetPhase::NotInitialised; }));
    EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::CyclicDataTimeout, 4000)));
  }
};

TEST_F(SingleDriveInit, ADriveThatWasOnlyUnpluggedReturnsWithoutAReset) {
  machine.manager.automatic_init = false;
  start();
  write<std::int32_t>(ax1, ParId::UserInteger1, 9);
  drive().unplug();
  await_loss();
  // After 2 s without this drive ax2 must still be running: the loss of one drive may not stop the
  // other.
  plc().run_for(2s);
  EXPECT_TRUE(is_running(ax2));

  drive().plug_in();
  ASSERT_TRUE(comes_up(ax1));
  EXPECT_THAT(drive().writes_of(ParId::SoftwareReset), IsEmpty());
  EXPECT_EQ(read<std::int32_t>(ax1, ParId::UserInteger1), 9);
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

TEST_F(SingleDriveInit, ADriveThatWasSwitchedOffGetsItsInitialParametersAgain) {
  start();
  write<std::int32_t>(ax1, ParId::UserInteger1, 9);
  ASSERT_EQ(execute(ax1, actions::acknowledge_restart), NcStatus::Ok);
  drive().power_cycle();
  await_loss();

  ASSERT_TRUE(comes_up(ax1));
  EXPECT_EQ(read<std::int32_t>(ax1, ParId::UserInteger1), 7);
  EXPECT_TRUE(ax1.network.system_started);
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

// A read of the homing results that is cut short is made again once the drive is back.
TEST_F(SingleDriveInit, AHomingWhoseResultsTheLossOfTheDriveCutShortEndsOnceItIsBack) {
  machine.manager.automatic_init = false;
  start();
  ASSERT_EQ(execute(ax1, actions::controller_on), NcStatus::Ok);
  ASSERT_TRUE(until([&] { return ax1.controller.on != 0; }));
  // Leaving one read unanswered holds the homing in the middle of fetching its results. The wait
  // below makes sure that this request has reached the drive before it is unplugged; any earlier,
  // the loss would hit another part of the homing.
  drive().ignore(ParId::HomingPulseDistance, 1);
  ASSERT_EQ(execute(ax1, actions::start_homing), NcStatus::Ok);
  ASSERT_TRUE(until([&] { return !drive().reads_of(ParId::HomingPulseDistance).empty(); }));
  drive().unplug();
  ASSERT_TRUE(until([&] { return ax1.network.phase == NetPhase::NotInitialised; }));
  EXPECT_THAT(take_errors(ax1), Contains(Error(ErrorCode::CyclicDataTimeout)));
  EXPECT_EQ(ax1.homing.homed, 0);

  drive().plug_in();
  ASSERT_TRUE(comes_up(ax1));
  EXPECT_TRUE(until([&] { return ax1.homing.homed != 0; }));
  EXPECT_EQ(drive().reads_of(ParId::HomingOffset).size(), 1U);
}

// The manager sends the overrides only when they change; a drive that has restarted has lost those
// of its axis and of its virtual axis.
TEST_F(SingleDriveInit, ADriveThatWasSwitchedOffGetsTheOverridesAgain) {
  use_virtual_axis();
  start();
  ax1.basis.override = {5000, 2500};
  vax1.basis.override = {4000, 2000};
  // Each call looks again at the drive's record of writes, which goes on over the power cycle: the
  // first write stays at index 0 and the repeat lands at index 1.
  const auto overrides_sent = [&] {
    return std::pair{drive().writes_of(ParId::Override), drive().writes_of(ParId::VirtualOverride)};
  };
  ASSERT_TRUE(until([&] {
    auto [axis, virtual_axis] = overrides_sent();
    return axis.size() == 1 && virtual_axis.size() == 1;
  }));
  ASSERT_EQ(execute(ax1, actions::acknowledge_restart), NcStatus::Ok);
  drive().power_cycle();
  await_loss();

  ASSERT_TRUE(comes_up(ax1));
  plc().run_cycles(20);
  const auto [axis, virtual_axis] = overrides_sent();
  ASSERT_EQ(axis.size(), 2U);
  ASSERT_EQ(virtual_axis.size(), 2U);
  EXPECT_EQ(axis[1].value<std::uint16_t>(0), 5000);
  EXPECT_EQ(axis[1].value<std::uint16_t>(2), 2500);
  EXPECT_EQ(virtual_axis[1].value<std::uint16_t>(0), 4000);
  EXPECT_EQ(virtual_axis[1].value<std::uint16_t>(2), 2000);
}

TEST_F(SingleDriveInit, AFailedStepEndsInPhase0WithItsError) {
  machine.manager.automatic_init = false;
  start();
  drive().refuse(ParId::StopEventMinTime, ErrorCode::InvalidParId);
  ASSERT_EQ(send(ax1, actions::reset_and_init_network), NcStatus::Ok);
  ASSERT_TRUE(until([&] { return ax1.network.phase == NetPhase::NotInitialised; }));
  EXPECT_EQ(ax1.network.stage, 500);
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::InvalidParId)));
}

TEST_F(SingleDriveInit, GivesADriveWithoutANodeSwitchItsNumber) {
  machine.axis("Ax1").with_attribute("NetworkInit", "SwNodeSelectDigInTrigger1_1");
  bus().drive(1).waits_for_node_selection = true;
  boot();
  ASSERT_EQ(send(ax1, actions::reset_and_init_network), NcStatus::Ok);
  // Without the signal at the input the start has to hang, so this wait is meant to run out. The
  // command is not sent again afterwards: the same start goes on once Trigger1 is set.
  EXPECT_FALSE(comes_up(ax1, 5s));

  drive().set_input(StatusBit::Trigger1, true);
  ASSERT_TRUE(comes_up(ax1));
  EXPECT_THAT(drive().writes_of(ParId::SelectNodeNumber).at(0).data, ElementsAre(1, 8, 1, 0));
}

TEST_F(SingleDriveInit, ADriveComesUpWheneverItsStartIsInterrupted) {
  machine.axis("Ax1").with_parameter_table("table", {{ParId::UserInteger2, "8"}});
  start();
  const std::size_t request_count = drive().requests.size();
  // The count comes from an undisturbed start, and every third request is a point of interruption:
  // with 10 requests those are 1, 4 and 7, each tried once without and once with a power loss.
  for (std::size_t served = 1; served < request_count; served += 3) {
    for (const bool loses_power : {false, true}) {
      SCOPED_TRACE(testing::Message() << "after request " << served << ", power " << loses_power);
      power_on();
      ASSERT_TRUE(until([&] { return drive().requests.size() >= served; }));
      drive().unplug();
      if (loses_power) drive().power_cycle();
      plc().run_for(2s);
      drive().plug_in();

      ASSERT_TRUE(comes_up(ax1, 200s));
      EXPECT_TRUE(is_running(ax2));
      write<std::int32_t>(ax1, ParId::UserInteger1, 9);
      // Wherever the start was cut, the drive may not stay behind in another boot state.
      EXPECT_EQ(drive().boot_state(), BootState::OperatingSystem);
    }
  }
}

}  // namespace
}  // namespace kvx10::test
