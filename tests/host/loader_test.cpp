#include <gmock/gmock.h>

#include <kvx10/gdv_config.hpp>
#include <kvx10/host/controller.hpp>
#include <kvx10/platform/nc_service.hpp>

namespace kvx10::host {
namespace {

using namespace platform;

/// One axis for a software drive, as the NC manager would lay it out.
struct DriveConfiguration {
  std::uint32_t time_us = 0;
  ToDriveFrame to_drive;
  FromDriveFrame from_drive;
  GdvMailbox mailbox;
  GdvAxisCfg axis{
      {}, 1, &to_drive, &from_drive, &mailbox, to_drive.user_data, from_drive.user_data};
  GdvIfCfg interface {
    .axes = {&axis, 1}
  };
  GdvNcCfg record{.cycle_us = 1000, .time_us = &time_us, .interfaces = {&interface, 1}};

  int exchange(RequestKind kind, ParId par_id) {
    to_drive.request = {par_id, {}, {}, static_cast<std::uint8_t>(kind), ++requests};
    record.cyclic();
    return load_le<int>(from_drive.response.data);
  }
  std::uint8_t requests = 0;
};

std::uintptr_t code_address(const Controller& plc, const char* library) {
  Bytes code;
  EXPECT_EQ(MO_read(plc.module(library).value().image, code_section, code), 0);
  return reinterpret_cast<std::uintptr_t>(code.data());
}

TEST(Loader, ALibraryLoadedTwiceHasTwoSetsOfVariables) {
  static DriveConfiguration* offered = nullptr;
  DriveConfiguration first;
  DriveConfiguration second;
  offered = &first;
  Machine machine = Machine::bare();
  machine.omitted_modules.erase(module_names::software_drive);
  Controller plc{machine, Start::PlatformOnly};
  plc.export_symbol(symbols::wmcGetGdvCfgPtr, [](std::uint16_t, std::uint16_t, void*& record) {
    record = &offered->record;
    return status::ok;
  });
  plc.start_libraries();
  const GdvNcCfg::StartFunction start = first.record.start;
  ASSERT_NE(start, nullptr);

  Bound<symbols::CopyQxmModuleByName> copy;
  copy.bind();
  ASSERT_EQ(copy("kvx10gdv", "kvx10gdv2"), 0);
  EXPECT_EQ(first.record.start, start) << "the copy's init entry must not run";
  const auto start_of_copy = reinterpret_cast<GdvNcCfg::StartFunction>(
      reinterpret_cast<std::uintptr_t>(start) - code_address(plc, "kvx10gdv") +
      code_address(plc, "kvx10gdv2"));
  ASSERT_EQ(start(&first.record), 0);
  ASSERT_EQ(start_of_copy(&second.record), 0);

  first.exchange(RequestKind::Write, ParId::ChangeBootState);
  EXPECT_EQ(second.exchange(RequestKind::Read, ParId::BootState), 16);
  EXPECT_EQ(first.exchange(RequestKind::Read, ParId::BootState), 32);

  plc.restart(Start::PlatformOnly);
  EXPECT_EQ(first.record.cyclic, nullptr);
  EXPECT_FALSE(plc.module("kvx10gdv2"));
}

TEST(Loader, ThereIsOneControllerAtATime) {
  const Controller plc{Machine::bare()};
  EXPECT_THROW(Controller{Machine::bare()}, std::logic_error);
  void* nc_list = nullptr;
  EXPECT_EQ(ncalloc(0x8000, 0xFFFF, 0xFFFF, 0xFFFF, nc_list), 10690);
}

}  // namespace
}  // namespace kvx10::host
