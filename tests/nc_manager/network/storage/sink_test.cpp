/*
 * Writes data modules and files through a sink, reads them back through the controller, the folder
 * or the matching source, and makes platform calls fail one at a time. The fixture binds the
 * platform's functions into a set that the calls under test receive; after a symbol has been
 * hidden, bind_functions has to run again before the set reflects it.
 */
#include "network/storage/sink.hpp"

#include <gtest/gtest.h>

#include <kvx10/host/controller.hpp>

#include "core/platform/binding.hpp"
#include "network/storage/dates.hpp"
#include "network/storage/source.hpp"
#include "support/temporary_folder.hpp"

namespace kvx10::nc {
namespace {

class Storage : public testing::Test {
 protected:
  Storage() { bind_functions(); }

  void bind_functions() {
    functions = {};
    EXPECT_TRUE(InitYrFunct(functions) && nc_read_ncda_fun(functions));
    // The file functions stay outside the expectation above, since one test hides one of them and
    // binds again.
    nc_read_fileio_fun(functions.files);
  }

  Result<Stored> write_in_pieces(const Destination& destination, std::size_t piece) {
    const auto opened = open_sink(functions, destination, text.size());
    if (!opened) return opened.error();
    Result<> writing;
    // The first failed write ends the loop, and its outcome goes to finish, whose result is the
    // one reported; a failing FileWrite reaches the failure test this way. The last piece may be
    // shorter than the others.
    for (ByteReader rest{bytes_of_text(text)}; writing && rest.remaining() != 0;) {
      writing = (*opened)->write(rest.take(piece));
    }
    return (*opened)->finish(writing);
  }

  // Declared before the controller, which needs the folder's path when it is constructed.
  test::TemporaryFolder folder;
  host::Controller plc{host::Machine::bare().add_file_device("Disk", folder.path())};
  PlatformFunctionSet functions;
  const NewDataModule module{"stored", {.type = NcModuleType::UploadedDataBlock}};
  const FileName file{"Disk", "stored", ".bin"};
  // Each number is the offset at which it stands: 0 to 9 fill ten bytes, then 10 stands at 10 and
  // 12 at 12. A lost, doubled or swapped piece therefore changes the text.
  const std::string text = [] {
    std::string numbers;
    while (numbers.size() < 50'000) numbers += std::to_string(numbers.size());
    return numbers;
  }();
};

TEST_F(Storage, AModuleIsInstalledThroughEitherInterface) {
  for (const bool old_interface : {true, false}) {
    ASSERT_EQ(functions.uses_old_modules, old_interface);
    const auto stored = store(functions, module, host::Buffer(10, 'a'), host::Buffer(100, 'b'));
    ASSERT_TRUE(stored);
    const auto view = plc.module("stored").value();
    EXPECT_EQ(stored->ident, view.id);
    EXPECT_EQ(view.image.size(), 204U);
    EXPECT_EQ(view.text(), std::string(10, 'a') + std::string(100, 'b'));
    EXPECT_EQ(view.stamp().created, nc_get_date_time_t5());
    // The first pass goes through the old interface; with this function gone, the new binding has
    // to choose the other one for the second pass.
    if (old_interface) plc.hide_symbol("_QX_install");
    bind_functions();
  }
}

TEST_F(Storage, PiecesOfAnySizeArriveInOrder) {
  for (const std::size_t piece : {252, 20'000, 30'000}) {
    ASSERT_TRUE(write_in_pieces(module, piece));
    EXPECT_EQ(plc.module("stored")->text(), text);
    ASSERT_TRUE(write_in_pieces(file, piece));
    EXPECT_EQ(folder.read("stored.bin"), text);
  }
  plc.fail_call("SM_malloc");
  ASSERT_TRUE(write_in_pieces(file, 252));
  const auto loaded = nc_get_datobj_data(functions, DataSource::File, file, {});
  EXPECT_EQ(text_of(loaded->data), text);
}

TEST_F(Storage, EveryFailureOfThePlatformHasItsNumberAndLeaksNothing) {
  using enum ErrorCode;
  const auto to_module = [&] { return write_in_pieces(module, 252).error(); };
  const auto to_file = [&] { return write_in_pieces(file, 252).error(); };
  const auto from_file = [&] {
    return nc_get_datobj_data(functions, DataSource::File, file, {}).error();
  };
  const std::tuple<const char*, std::function<ErrorRecord()>, ErrorCode> cases[] = {
      {"conv_asc2qxstr", to_module, ModuleNameInvalid},
      {"QxmAllocModuleMemory", to_module, ModuleOutOfMemory},
      {"QxmFlushModuleMemory", to_module, ModuleFlushFailed},
      {"_QX_install", to_module, ModuleInstallFailed},
      {"FileCreate", to_file, FileCreateFailed},
      {"FileWrite", to_file, FileWriteFailed},
      {"FileDelete", to_file, FileDeleteFailed},
      {"FileOpen", from_file, FileOpenFailed},
      {"FileRead", from_file, FileReadFailed},
      {"QxmAllocModuleMemory", from_file, ModuleOutOfMemory},
      {"FileClose", from_file, FileCloseFailed},
  };
  const std::size_t used = plc.memory_use().bytes;
  for (const auto& [function, operation, error] : cases) {
    // The old file gives FileDelete something to remove and the reading cases something to open. A
    // forced failure must be spent within its case: the FileWrite case reaches its own error only
    // if FileCreate works again.
    folder.write("stored.bin", "old");
    plc.fail_call(function);
    EXPECT_EQ(operation().number, error) << function;
    EXPECT_EQ(plc.memory_use().bytes, used) << function;
  }
  plc.fail_call("ncda_wr", {.nth = 2, .status = 44});
  EXPECT_EQ(to_module(), error_of(DataModuleWriteFailed, 44));
  // The largest 32-bit length: a single byte added to it would wrap to 0, so the opening itself
  // has to refuse it.
  EXPECT_EQ(open_sink(functions, module, 0xFFFF'FFFF).error().number, ModuleOutOfMemory);
}

TEST_F(Storage, AFileNeedsFunctionsADeviceAndAName) {
  EXPECT_EQ(store(functions, FileName{"", "x"}, {}).error().number, ErrorCode::FileDeviceMissing);
  EXPECT_EQ(store(functions, FileName{"Disk"}, {}).error().number,
            ErrorCode::DataObjectNameMissing);
  plc.hide_symbol("FileCopy");
  bind_functions();
  EXPECT_EQ(store(functions, file, {}).error().number, ErrorCode::FileFunctionsMissing);
}

TEST_F(Storage, ADefaultNameIsMadeOfTheDayAndTheTime) {
  // 62 s are 1 minute and 2 seconds, the 0102 at the end of the digits.
  plc.run_for(std::chrono::seconds{62});
  EXPECT_EQ(nc_QxModDefaultNameDateTimeKey("$j"), "01080102$j");
}

}  // namespace
}  // namespace kvx10::nc
