/*
 * Runs axes on the software drive, alone or in place of the simulation module, and checks which
 * axes fail when a part of it is missing. Fixtures describe the machine first; booting then starts
 * the libraries and brings the axes up. Interfaces in different task classes need separate copies
 * of the drive, so a fault in one copy must not reach the axes of the other. The last test uses
 * the mailbox alone, without a PLC.
 */
#include <kvx10/gdv_config.hpp>

#include "../network_bench.hpp"
#include "network/software_drive/mailbox.hpp"

namespace kvx10::test {
namespace {

using host::Simulation;
using host::TaskClass;

struct SoftwareDrive : NetworkTest {
  SoftwareDrive() {
    machine.axis("Ax1").on_software_drive(1);
    machine.axis("Ax2").on_software_drive(2);
  }

  // Puts the NC into task class 2 at 2 ms and the default software interface into the faster class
  // 1. An interface added by a test is not moved.
  void use_fast_class() {
    machine.nc_task_class = TaskClass{2};
    machine.cycle = 2ms;
    machine.add_task_class(TaskClass{1}, 1ms);
    machine.software_interface().task_class = TaskClass{1};
  }
};

TEST_F(SoftwareDrive, ReachesTheRunningPhaseWithinTwoSeconds) {
  power_on();
  EXPECT_TRUE(plc().run_until_axes_ready(2s)) << plc().log_text();
  make_ready(ax1);
}

TEST_F(SoftwareDrive, TwoTaskClassesRunTwoSeparateCopies) {
  use_fast_class();
  // Ax2 gets the same channel number as Ax1 but on another interface. If the two copies shared
  // their data, the values 1 and 2 below would overwrite each other.
  machine.axis("Ax2").on_software_drive(1, "If2");
  start();
  write<std::int32_t>(ax1, ParId::UserInteger1, 1);
  write<std::int32_t>(ax2, ParId::UserInteger1, 2);
  EXPECT_EQ(read<std::int32_t>(ax1, ParId::UserInteger1), 1);
  EXPECT_EQ(read<std::int32_t>(ax2, ParId::UserInteger1), 2);
  EXPECT_TRUE(plc().logged("KVX10GDV2: TaskClassNumber = 1"));
}

// Both axes are on the one interface in class 1, so a single instance is enough although its class
// is not that of the NC.
TEST_F(SoftwareDrive, OneOtherTaskClassNeedsNoCopy) {
  use_fast_class();
  start();
  EXPECT_FALSE(plc().module("kvx10gdv2"));
  make_ready(ax1);
}

TEST_F(SoftwareDrive, WithoutItsCopyOnlyTheSecondClassFails) {
  use_fast_class();
  machine.axis("Ax2").on_software_drive(1, "If2");
  power_on(host::Start::PlatformOnly);
  // The symbol has to disappear after the platform is up and before the libraries start, because
  // the copy is made during their start.
  plc().hide_symbol("_CopyQxmModuleByName");
  plc().start_libraries();
  finish_basis_init();
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::GdvInitFailed));
  EXPECT_TRUE(plc().logged("Library kvx10gdv2 does not exist"));
  // Ax2 runs on the original module, and only the copy for class 1, which serves Ax1, is lost.
  EXPECT_TRUE(is_running(ax2));
}

TEST_F(SoftwareDrive, ADriveThatCannotStartFailsItsAxes) {
  machine.add_task_class(TaskClass{1}, 1ms, 500us);
  boot();
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::GdvInitFailed));
  EXPECT_TRUE(plc().logged("KVX10GDV StartFunction error"));

  machine.without_module(host::module_names::software_drive);
  boot();
  EXPECT_THAT(take_error_numbers(ax2), ElementsAre(ErrorCode::GdvModuleMissing));
}

TEST_F(SoftwareDrive, AHardwareVariableWhoseNameIsTooLongKeepsItsAxisDown) {
  // These two lengths mark the limit: 33 characters are accepted and 34 are not.
  machine.axis("Ax1").with_attribute("GDV_AX_HwPv", std::string(34, 'x'));
  machine.axis("Ax2").with_attribute("GDV_AX_HwPv", std::string(33, 'x'));
  boot();
  EXPECT_FALSE(comes_up(ax1, 3s));
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::GdvInitFailed));
  EXPECT_TRUE(is_running(ax2));
}

struct DriveSimulation : NetworkTest {
  DriveSimulation() { machine.axis("Ax1").with_simulation(Simulation::Standard); }
};

TEST_F(DriveSimulation, NeedsItsModule) {
  boot();
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::SimModuleMissing));
  EXPECT_TRUE(is_running(ax2));
}

// Ax1 and VAx1 share a drive but ask for different modes, which is a conflict. Ax2 is simulated
// while Ax3, on channel 2 of the same drive, has simulation switched off, so that channel is
// missing.
TEST_F(DriveSimulation, TakesAWholeDriveInOneModeForEachChannel) {
  use_virtual_axis();
  machine.axis("VAx1").with_simulation(Simulation::Complete);
  machine.axis("Ax2").with_simulation(Simulation::Standard);
  machine.add_axis("Ax3", ax3)
      .on_powerlink(2)
      .on_channel(2)
      .with_attribute("KorvexSimulation", "OFF");
  boot();
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::SimulationModeConflict, 1)));
  EXPECT_THAT(take_errors(ax2), ElementsAre(Error(ErrorCode::SimulationChannelMissing, 2)));
}

/// The software drive speaks the same records, so it can stand in for the simulation.
TEST_F(DriveSimulation, IsStartedThroughItsRecord) {
  machine.add_module(host::make_library_module("kvx10sim", package_version));
  machine.add_axis("Ax3", ax3).on_powerlink(1).on_channel(3);
  power_on();
  GdvNcCfg& simulation = *allocate<GdvNcCfg>(ncalloc_requests::simulation);
  // Lends the software drive's start function to the simulation's record. This has to happen
  // before the PLC runs on and the axes are brought up.
  simulation.start = allocate<GdvNcCfg>(ncalloc_requests::software_drive)->start;
  ASSERT_TRUE(plc().run_until_axes_ready()) << plc().log_text();

  // The value is 513: node 1 in the low byte and 2 in the high byte, which is channel 3 of Ax3
  // counted from 0.
  EXPECT_EQ(simulation.interfaces[0].axes[1].node, 1 + 2 * 256);
  EXPECT_EQ(ax1.hardware.korvex_id, 129);
  // The emulated drive at node 1 hears nothing, so all traffic for its axes goes to the
  // simulation.
  EXPECT_THAT(drive(1).requests, IsEmpty());
  write<std::int32_t>(ax3, ParId::UserInteger1, 3);
  EXPECT_EQ(read<std::int32_t>(ax3, ParId::UserInteger1), 3);
  // Ax1 still reads 0, so the two channels of the simulated drive keep their own values.
  EXPECT_EQ(read<std::int32_t>(ax1, ParId::UserInteger1), 0);
}

TEST(Mailbox, TakesOneRequestAtATimeAndNeverTheSameNumberTwice) {
  GdvMailbox mailbox;
  AcycFrame frame{.sequence = 5};
  EXPECT_EQ(nc::GDV_AcycWrite(mailbox, frame, 4), platform::status::ok);
  // The first request still occupies the mailbox, so the second is refused with a status until
  // release() frees it.
  EXPECT_EQ(nc::GDV_AcycWrite(mailbox, frame, 4), 20919);
  mailbox.request.release();
  EXPECT_EQ(nc::GDV_AcycWrite(mailbox, frame, 4), platform::status::ok);
  EXPECT_EQ(mailbox.request.frame.sequence, 6);
  // Two accepted requests take the number from 5 to 6. The caller's own frame is updated too, so
  // it shows the number that was really sent.
  EXPECT_EQ(frame.sequence, 6);
}

}  // namespace
}  // namespace kvx10::test
