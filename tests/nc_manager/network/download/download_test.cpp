#include <algorithm>

#include <kvx10/module_structure.hpp>

#include "../network_bench.hpp"

namespace kvx10::test {
namespace {

using host::SystemPart;

struct Download : NetworkTest {
  host::ModuleBytes image = host::make_system_image({.length = 10'000});

  Download() {
    bus().drive(1).system_version = bus().drive(2).system_version = 0x3130;
    machine.manager.reset_after_download = true;
    machine.manager.automatic_init = false;
    offer(image);
  }

  void offer(Bytes content, const char* name = host::module_names::operating_system) {
    std::erase_if(machine.modules,
                  [&](const auto& each) { return host::ModuleView{each}.name() == name; });
    machine.add_module(host::make_data_object(name, content));
  }

  std::vector<host::BusFrame> frames_with(ParId par_id, unsigned node) {
    std::vector<host::BusFrame> frames;
    std::ranges::copy_if(plc().bus().traffic, std::back_inserter(frames),
                         [&](const auto& f) { return f.par_id() == par_id && f.node == node; });
    return frames;
  }

  static constexpr unsigned all_nodes = 0;
};

TEST_F(Download, OneBroadcastServesAllDrivesAndASecondStartSendsNothing) {
  machine.manager.broadcast_download = true;
  start();
  EXPECT_TRUE(is_running(ax1) && is_running(ax2));
  EXPECT_THAT(frames_with(ParId::WriteSegment, all_nodes), SizeIs(39));
  for (const unsigned node : {1, 2}) {
    EXPECT_THAT(frames_with(ParId::WriteSegment, node), IsEmpty());
    EXPECT_THAT(frames_with(ParId::WriteLastSegment, node), SizeIs(1));
    EXPECT_EQ(drive(node).flash(SystemPart::OperatingSystem), image);
  }
  const auto* part = allocate<ModuleStructure>(
      ncalloc_requests::object(InterfaceKind::Powerlink, 0, 1, NcObjectType::ModulePart, 1));
  EXPECT_EQ(part->download_progress, 100);
  EXPECT_THAT(take_errors(ax1), IsEmpty());

  plc().bus().traffic.clear();
  plc().restart();
  ASSERT_TRUE(plc().run_until_axes_ready());
  EXPECT_THAT(frames_with(ParId::WriteSegment, all_nodes), IsEmpty());
  EXPECT_THAT(frames_with(ParId::WriteLastSegment, 1), IsEmpty());
}

TEST_F(Download, OnAFastBusBroadcastFramesKeepTheirDistance) {
  machine.manager.broadcast_download = true;
  bus().cycle = 200us;
  start();
  const auto frames = frames_with(ParId::WriteSegment, all_nodes);
  ASSERT_THAT(frames, SizeIs(39));
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].time - frames[i - 1].time, 800us);
    EXPECT_EQ(frames[i].sequence(), i);
  }
}

TEST_F(Download, OneDriveThatCannotListenHasAllServedOneByOne) {
  machine.manager.broadcast_download = true;
  bus().drive(2).system_version = 0x2300;
  start();
  EXPECT_THAT(frames_with(ParId::WriteSegment, all_nodes), IsEmpty());
  EXPECT_THAT(frames_with(ParId::WriteSegment, 1), SizeIs(39));
  EXPECT_EQ(drive(2).flash(SystemPart::OperatingSystem), image);
}

TEST_F(Download, EachDriveGetsThePartOfAContainerThatFitsIt) {
  const host::SystemImage for_4{.length = 600, .hardware = 0x44};
  const host::SystemImage for_5{.length = 900, .hardware = 255, .extended_hardware = 5};
  offer(host::make_system_container({for_4, for_5}));
  bus().drive(2).korvex_id = 5;
  machine.add_axis("Ax3", ax3).on_powerlink(3);
  bus().drive(3) = {.node = 3, .korvex_id = 7, .system_version = 0x3130};
  boot();

  EXPECT_EQ(drive(1).flash(SystemPart::OperatingSystem), host::make_system_image(for_4));
  EXPECT_EQ(drive(2).flash(SystemPart::OperatingSystem), host::make_system_image(for_5));
  EXPECT_TRUE(is_running(ax1) && is_running(ax2));
  EXPECT_THAT(take_errors(ax3), ElementsAre(Error(ErrorCode::NoSystemForHardware)));
}

TEST_F(Download, AnOlderBootLoaderReplacesOnlyATestVersion) {
  const auto loader = host::make_system_image(
      {.part = SystemPart::BootLoader, .version = 0x3100, .hardware = 4, .variant = 1});
  offer(loader, host::module_names::boot_loader);
  bus().drive(2).boot_loader_version = 0x3141;
  start();
  EXPECT_NE(drive(1).flash(SystemPart::BootLoader), loader);
  EXPECT_EQ(drive(2).flash(SystemPart::BootLoader), loader);
  EXPECT_EQ(plc().logged("Kvx10bsl version is too low")->info, 1U);
}

TEST_F(Download, WithoutTheResetSwitchTheDrivesMustBeSwitchedOff) {
  machine.manager.reset_after_download = false;
  boot();
  EXPECT_THAT(take_error_numbers(ax1),
              ElementsAre(ErrorCode::SystemDownloadFailed, ErrorCode::ManualRestartNecessary));

  ASSERT_EQ(send(network(), actions::reset_and_init_network), NcStatus::Ok);
  drive(2).power_cycle();
  finish_basis_init();
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::ManualRestartNecessary));
  EXPECT_TRUE(is_running(ax2));
}

TEST_F(Download, AFailureStopsEveryDriveAndNamesTheOneAtFault) {
  using Drive = host::EmulatedDrive;
  constexpr ErrorCode refusal = ErrorCode::InvalidParId;
  const struct {
    void (*spoil)(Drive&);
    ErrorCode error;
  } cases[] = {
      {[](Drive& d) { d.refuse(ParId::OperatingSystemModule, refusal); },
       ErrorCode::DownloadOpenFailed},
      {[](Drive& d) { d.refuse(ParId::WriteSegment, refusal); }, ErrorCode::DownloadSegmentRefused},
      {[](Drive& d) { d.ignore(ParId::WriteLastSegment); }, ErrorCode::DownloadSegmentRefused},
      {[](Drive& d) { d.refuse(ParId::BurnModule, refusal); }, ErrorCode::BurnCommandFailed},
      {[](Drive& d) { d.faults.burn_fails = true; }, ErrorCode::BurnFailed},
      {[](Drive& d) { d.faults.burn_time = 100s; }, ErrorCode::BurnTimeout},
  };
  machine.cycle = 4ms;
  machine.add_axis("Ax3", ax3).on_software_drive(3, "Soft");
  for (const auto& each : cases) {
    SCOPED_TRACE(to_underlying(each.error));
    power_on();
    each.spoil(drive(2));
    finish_basis_init();
    for (KVX10AXIS_typ* other : {&ax1, &ax3}) {
      EXPECT_EQ(other->network.phase, NetPhase::NotInitialised);
      EXPECT_THAT(take_errors(*other), ElementsAre(Error(ErrorCode::SystemDownloadFailed, 2)));
    }
    EXPECT_EQ(take_error_numbers(ax2).at(1), each.error);
    EXPECT_EQ(plc().logged(10940)->info, to_underlying(each.error));
  }
}

TEST_F(Download, ADamagedImageIsRefusedBeforeAnyDriveIsTouched) {
  auto too_many_parts = host::make_system_container({{.length = 600}, {.length = 600}});
  too_many_parts[offsetof(ModuleHeader, section_count)] = 9;
  const std::pair<host::Buffer, ErrorCode> cases[] = {
      {host::make_system_image({.length = 380}), ErrorCode::SystemModuleDescriptionInvalid},
      {{image.begin(), image.begin() + 5000}, ErrorCode::SystemModuleDescriptionInvalid},
      {too_many_parts, ErrorCode::SystemModuleDescriptionInvalid},
      {host::make_system_image({.version = 0x3150}), ErrorCode::SystemVersionIncompatible},
      {host::make_library_module("other", package_version), ErrorCode::SystemModuleEmpty},
  };
  for (const auto& [content, error] : cases) {
    offer(content);
    boot();
    EXPECT_EQ(take_error_numbers(ax1).back(), error);
    EXPECT_THAT(drive().writes_of(ParId::OperatingSystemModule), IsEmpty());
  }
}

TEST_F(Download, ADriveThatComesLaterIsServedWhileTheOthersRun) {
  machine.manager.automatic_init = true;
  offer(host::make_system_image(
            {.part = SystemPart::BootLoader, .version = 0x3150, .hardware = 4, .variant = 1}),
        host::module_names::boot_loader);
  bus().drive(2).plugged_in = false;
  boot();
  drive(2).plug_in();
  bool disturbed = false;
  EXPECT_TRUE(until([&] {
    disturbed = disturbed || !is_running(ax1);
    return is_running(ax2);
  }));
  EXPECT_FALSE(disturbed);
  EXPECT_EQ(drive(2).flash(SystemPart::OperatingSystem), image);
}

}  // namespace
}  // namespace kvx10::test
