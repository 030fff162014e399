/*
 * Brings the drives of a network from power-on to the running phase and checks what each axis
 * reports when a drive is absent, unfit, silent or slow. The order of calls matters: bus() and
 * machine describe the hardware before power-on, while drive(n) is the emulated drive that exists
 * afterwards and takes faults and ignored requests. boot() and start() do the whole start in one
 * go; tests that must interfere on the way use power_on() and then let the PLC run. An axis that
 * fails ends in NotInitialised with its error records, and the others are expected to run
 * regardless.
 */
#include <kvx10/platform/kernel.hpp>

#include "../network_bench.hpp"
#include "core/records/records.hpp"
#include "core/records/settings.hpp"

namespace kvx10::test {
namespace {

using host::TaskClass;
using nc::ManagerFlag;

struct BasisInit : NetworkTest {
  // Counts the reset commands the drive has received, whether or not it acted on them.
  std::size_t resets_of(unsigned node) {
    return drive(node).writes_of(ParId::SoftwareReset).size();
  }
};

TEST_F(BasisInit, BringsUpRealAndSoftwareDrivesWithTheirInitialParameters) {
  bus().drive(2).korvex_id = 12;
  // A drive with identifier 12 needs this mapping; without it the start fails with
  // PdoMappingRequired, as AnUnfitDriveFailsAlone shows.
  bus().drive(2).with_basic_mapping();
  machine.add_axis("Ax3", ax3).on_software_drive(1, "Soft");
  for (const char* name : {"Ax1", "Ax2", "Ax3"}) {
    machine.axis(name).with_parameter_table(std::string{"t"} + name, {{ParId::UserInteger1, "7"}});
  }
  start();

  EXPECT_EQ(ax1.hardware.korvex_id, 4);
  EXPECT_EQ(ax2.hardware.korvex_id, 12);
  EXPECT_EQ(ax3.hardware.korvex_id, 128);
  for (KVX10AXIS_typ* axis : {&ax1, &ax2, &ax3}) {
    EXPECT_EQ(axis->network.phase, NetPhase::Running);
    EXPECT_EQ(axis->network.stage, 800);
    EXPECT_EQ(axis->drive_system_version, package_version);
    EXPECT_EQ(read<std::int32_t>(*axis, ParId::UserInteger1), 7);
    EXPECT_THAT(take_errors(*axis), IsEmpty());
  }
}

// Starts from a drive whose operating system is already running. The phase numbers do not simply
// rise, since 20 comes before 10, so a larger number does not mean a later phase.
TEST_F(BasisInit, ShowsEveryPhaseInTurn) {
  bus().drive(1).boot_state = BootState::OperatingSystem;
  power_on();
  std::vector<int> phases;
  ASSERT_TRUE(until([&] {
    const int phase = to_underlying(ax1.network.phase);
    // Notes a phase only when it differs from the last one, as the condition is polled many times
    // in each phase.
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    return is_running(ax1);
  }));
  EXPECT_THAT(phases, ElementsAre(1, 9, 20, 10, 50, 60, 70, 80, 90));
}

TEST_F(BasisInit, SendsTheDefaultsThatFollowFromTheTiming) {
  bus().prescale = 2;
  start();
  // An NC cycle for each of the three that may pass without a frame, and one more.
  EXPECT_EQ(drive().writes_of(ParId::StopEventMinTime).at(0).value<std::uint32_t>(), 4000U);
  EXPECT_EQ(drive().writes_of(ParId::CouplingCycleFactor).at(0).value<std::uint32_t>(), 2U);
  EXPECT_EQ(drive().writes_of(ParId::NetworkLiveSignTime).at(0).value<std::uint32_t>(), 0U);
}

// No command is sent after the drive is plugged in: with automatic initialisation left on, the
// manager finds it and brings the axis up by itself.
TEST_F(BasisInit, AnAbsentNodeTimesOutAndIsInitialisedWhenItAppears) {
  bus().drive(2).plugged_in = false;
  boot();
  EXPECT_TRUE(is_running(ax1));
  EXPECT_EQ(ax2.network.phase, NetPhase::NotInitialised);
  EXPECT_THAT(take_errors(ax2), ElementsAre(Error(ErrorCode::AcyclicEnableTimeout, 45)));

  drive(2).plug_in();
  EXPECT_TRUE(comes_up(ax2));
}

// The idle task gives the drives up while other tasks may write their channels. It resets them only
// once it has the lock that those writers hold: here a task that holds it for a minute, from before
// the boot states are read until after they have failed.
TEST_F(BasisInit, ADriveLeftBehindHasItsChannelResetOnlyUnderTheCommandLock) {
  for (const unsigned node : {1U, 2U}) bus().drive(node).plugged_in = false;
  machine.add_task_class(TaskClass{2}, 10ms);
  power_on();
  nc::NcMod& mod = static_cast<nc::NcObj*>(ax1.nc_object.get())->mod();
  nc::MovementMarks& marks = mod.channels[0].cycles[0].marks;
  // At 10 ms a call, 6000 calls make the 60 s for which the lock is held.
  constexpr int calls_held = 6000;
  // Below 0 the lock has not been taken yet, from 0 it is held, and at calls_held it has been
  // given back.
  int held_for = -1;
  bool reset_while_held = false;
  plc().add_program(TaskClass{2}, [&] {
    if (held_for < 0) {
      if (ax1.network.phase != NetPhase::ReadingBootState) return;
      // Entered once only: the increment at the end of this same call takes held_for from -1 to 0.
      // Both the entry and the release happen in this task.
      ASSERT_EQ(platform::RtkEnterCriticalSection(mod.list->locks.variables), platform::status::ok);
      marks.stop_requested = true;  // as a stop that is accepted meanwhile
    } else if (held_for == calls_held) {
      return;
    }
    // Looks for either trace of an early reset, the cleared mark or the final phase. The result is
    // kept once true, and the check comes before the release, so a reset that is allowed does not
    // count.
    reset_while_held |= !marks.stop_requested || ax1.network.phase == NetPhase::NotInitialised;
    if (++held_for == calls_held) platform::RtkLeaveCriticalSection(mod.list->locks.variables);
  });
  // Holding the lock alone takes 60 s, so the limit has to be longer than that.
  ASSERT_TRUE(until([&] { return held_for == calls_held; }, 90s));
  EXPECT_FALSE(reset_while_held);
  ASSERT_TRUE(until([&] { return ax1.network.phase == NetPhase::NotInitialised; }));
  // The mark is cleared once the lock is free, which shows that the reset was only put off and not
  // left out.
  EXPECT_FALSE(marks.stop_requested);
}

TEST_F(BasisInit, AnUnfitDriveFailsAlone) {
  using Drive = host::DriveDescription;
  const struct {
    void (*spoil)(Drive&);
    ErrorCode error;
    std::uint32_t info;
  } cases[] = {
      {[](Drive& d) { d.configured = false; }, ErrorCode::NodeNotConfigured, 0},
      {[](Drive& d) { d.system_version = 0x3130; }, ErrorCode::OperatingSystemIncompatible, 0x3130},
      {[](Drive& d) { d.korvex_id = 12; }, ErrorCode::PdoMappingRequired, 12},
      {[](Drive& d) {
         d.operating_system.emplace();
         d.has_identification_block = false;
       },
       ErrorCode::NoOperatingSystem, 0},
  };
  machine.manager.automatic_init = false;
  bus().drive(1).system_version = package_version + 1;  // The last digit may differ.
  for (const auto& each : cases) {
    SCOPED_TRACE(to_underlying(each.error));
    // The assignment first gives drive 2 a fresh description, so the fault of one case does not
    // carry over into the next. The node number has to be given again because it is overwritten
    // too.
    each.spoil(bus().drive(2) = {.node = 2});
    boot();
    EXPECT_TRUE(is_running(ax1));
    EXPECT_EQ(ax2.network.phase, NetPhase::NotInitialised);
    EXPECT_THAT(take_errors(ax2), ElementsAre(Error(each.error, each.info)));
  }
}

// The drive stays in its boot loader because it ignores the command to leave it. The info, 16, is
// the boot state found.
TEST_F(BasisInit, ADriveThatDoesNotLeaveItsBootLoaderFails) {
  power_on();
  drive(2).ignore(ParId::ChangeBootState);
  finish_basis_init();
  EXPECT_TRUE(is_running(ax1));
  EXPECT_THAT(take_errors(ax2), ElementsAre(Error(ErrorCode::WrongBootStateAfterStart, 16)));
}

// At 10 ms a cycle the limit of 400 s is 40,000 cycles, which leaves room for several timeouts one
// after the other. Ax2 reports the parameter timeout twice, before and after the one for the
// encoder, and still gets its value 7.
TEST_F(BasisInit, WaitsThatTimeOutOnlyWarn) {
  machine.cycle = 10ms;
  machine.axis("Ax2").with_parameter_table("table", {{ParId::UserInteger1, "7"}});
  power_on();
  drive(1).faults.never_synchronous = true;
  drive(2).faults.general_status_bits = host::general_status::encoder_initialising;
  ASSERT_TRUE(plc().run_until_axes_ready(400s));

  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::DriveNotSynchronous, 10)));
  EXPECT_THAT(take_errors(ax2), ElementsAre(Error(ErrorCode::ParameterEnableTimeout, 0x20),
                                            Error(ErrorCode::EncoderInitTimeout),
                                            Error(ErrorCode::ParameterEnableTimeout, 0x20)));
  EXPECT_EQ(drive(2).read<std::int32_t>(ParId::UserInteger1), 7);
}

// Ax1 is on the same drive and must come up all the same. The exact match on one record also fails
// if the error is repeated.
TEST_F(BasisInit, AnAxisOnAChannelThatTheDriveLacksIsToldOnce) {
  machine.add_axis("Ax3", ax3).on_powerlink(1).on_channel(2);
  bus().drive(1).korvex_id = 4;
  boot();
  EXPECT_TRUE(is_running(ax1));
  EXPECT_FALSE(is_running(ax3));
  EXPECT_THAT(take_errors(ax3), ElementsAre(Error(ErrorCode::ChannelNumberTooHigh, 1)));
}

// Drive 1 starts with its operating system running and drive 2 in its boot loader. By default only
// the running one is reset; the flags extend this to both or to neither, and the protocol version
// makes no difference.
TEST_F(BasisInit, ResetsDrivesAsTheFlagsSay) {
  const struct {
    std::uint32_t flags;
    std::size_t resets_of_running_drive, resets_of_boot_loader;
  } cases[] = {{0, 1, 0},
               {to_underlying(ManagerFlag::ForceSoftwareReset), 1, 1},
               {to_underlying(ManagerFlag::SkipSoftwareReset), 0, 0}};
  bus().drive(1).boot_state = BootState::OperatingSystem;
  for (const unsigned protocol : {1, 2}) {
    for (const auto& each : cases) {
      bus().protocol_version = protocol;
      machine.manager.control_flags = each.flags;
      // Each start begins with new drives, so the counts are those of this case alone.
      start();
      EXPECT_EQ(resets_of(1), each.resets_of_running_drive);
      EXPECT_EQ(resets_of(2), each.resets_of_boot_loader);
    }
  }
}

TEST_F(BasisInit, WithProtocol1AnUnansweredResetIsRepeatedAndTheDelayReported) {
  bus().protocol_version = 1;
  bus().drive(1).boot_state = bus().drive(2).boot_state = BootState::OperatingSystem;
  machine.manager.report_boot_delays = true;
  power_on();
  // Only the first reset is ignored. The second one works, which gives the two resets counted
  // below.
  drive(1).ignore(ParId::SoftwareReset, 1);
  ASSERT_TRUE(plc().run_until_axes_ready());
  EXPECT_EQ(resets_of(1), 2U);
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::DelayBeforeReset)));
}

// With this setting the absence of a drive is no error: after 120 s the network is still reading
// boot states, and nothing has been reported once the drives appear.
TEST_F(BasisInit, CanInsistOnADriveBeingThere) {
  machine.cycle = 10ms;
  machine.manager.network_start = host::NetworkStart::WaitForDrives;
  bus().drive(1).plugged_in = bus().drive(2).plugged_in = false;
  power_on();
  plc().run_for(120s);
  EXPECT_EQ(network().phase, NetPhase::ReadingBootState);

  drive(1).plug_in();
  drive(2).plug_in();
  finish_basis_init();
  EXPECT_TRUE(is_running(ax1) && is_running(ax2));
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

// Ax1 would otherwise wait until the absent node has timed out. Withdrawing Ax2 ends that wait
// within 5 s and leaves no error, because the axis was given up on request.
TEST_F(BasisInit, AnAxisCanBeWithdrawnSoThatTheOthersNeedNotWaitForIt) {
  bus().drive(2).plugged_in = false;
  power_on();
  plc().run_for(1s);
  EXPECT_EQ(send(ax2, actions::stop_network_init), NcStatus::Ok);
  EXPECT_TRUE(comes_up(ax1, 5s));
  EXPECT_EQ(ax2.network.phase, NetPhase::NotInitialised);
  EXPECT_THAT(take_errors(ax2), IsEmpty());
}

TEST_F(BasisInit, ARepeatResetsRunningDrivesOnlyIfAskedTo) {
  // With automatic initialisation on, drive 2 would come up as soon as it is plugged in, and the
  // command below would have nothing left to do.
  machine.manager.automatic_init = false;
  machine.add_axis("Ax3", ax3).on_software_drive(1, "Soft");
  bus().drive(2).plugged_in = false;
  boot();
  drive(2).plug_in();
  // The value 5 serves as a marker: it survives as long as the drive is not reset and falls back
  // to 0 when it is.
  write<std::int32_t>(ax1, ParId::UserInteger1, 5);

  ASSERT_EQ(send(network(), actions::init_network), NcStatus::Ok);
  finish_basis_init();
  EXPECT_TRUE(is_running(ax1) && is_running(ax2) && is_running(ax3));
  EXPECT_EQ(read<std::int32_t>(ax1, ParId::UserInteger1), 5);

  ASSERT_EQ(send(network(), actions::reset_and_init_network), NcStatus::Ok);
  finish_basis_init();
  EXPECT_TRUE(is_running(ax1) && is_running(ax2) && is_running(ax3));
  EXPECT_EQ(read<std::int32_t>(ax1, ParId::UserInteger1), 0);
}

// The first read of the boot loader module shows the route. Drive 1 has a boot cycle and is
// synchronous, so it is read cyclically. Drive 2 has the cycle but does not become synchronous,
// and drive 3 has no boot cycle set here, so both are read acyclically. The results must be the
// same either way.
TEST_F(BasisInit, ReadsAnOlderDriveOverWhicheverChannelWorks) {
  using Route = host::DriveRequest::Route;
  bus().drive(1).with_boot_cycle().korvex_id = 5;
  bus().drive(2).with_boot_cycle();
  machine.add_axis("Ax3", ax3).on_powerlink(3);
  bus().drive(3).has_identification_block = false;
  power_on();
  drive(2).faults.never_synchronous = true;
  ASSERT_TRUE(plc().run_until_axes_ready());

  EXPECT_EQ(drive(1).reads_of(ParId::BootLoaderModule).at(0).route, Route::Cyclic);
  EXPECT_EQ(drive(2).reads_of(ParId::BootLoaderModule).at(0).route, Route::Acyclic);
  EXPECT_EQ(drive(3).reads_of(ParId::BootLoaderModule).at(0).route, Route::Acyclic);
  EXPECT_EQ(ax1.hardware.korvex_id, 5);
  for (const KVX10AXIS_typ* axis : {&ax1, &ax2, &ax3}) {
    EXPECT_EQ(axis->hardware.variant, 1);
    EXPECT_EQ(axis->drive_system_version, package_version);
  }
}

// The error belongs to the manager as a whole, so every axis reports it and neither drive receives
// a single request in 10 s.
TEST_F(BasisInit, AStartUpErrorLeavesTheDrivesAlone) {
  // A safety controller that is too old for this manager.
  machine.add_module(host::make_library_module("TutaMC", 0x3000));
  power_on();
  plc().run_for(10s);
  EXPECT_THAT(drive(1).requests, IsEmpty());
  EXPECT_THAT(drive(2).requests, IsEmpty());
  for (KVX10AXIS_typ* axis : {&ax1, &ax2}) {
    EXPECT_EQ(axis->network.phase, NetPhase::NotInitialised);
    EXPECT_THAT(take_errors(*axis), ElementsAre(Error(ErrorCode::SafetyVersionTooOld)));
  }
}

}  // namespace
}  // namespace kvx10::test
