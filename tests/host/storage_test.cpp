/*
 * Calls the platform's storage services on a simulated Controller and checks what they leave
 * behind in modules, files, variables and logbooks. The module tests build an image in module
 * memory, install it, and then look at it both through the services and through the Controller.
 * Services reached by symbol go through `bound`, in each case after the Controller has been
 * constructed; the others are called directly. Calls report 0 for success, either as their result
 * or in the `status` of their block. Restarts in between show what outlasts them.
 */
#include <cstring>
#include <filesystem>

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/platform/files.hpp>
#include <kvx10/platform/nc_service.hpp>
#include <kvx10/platform/process_variables.hpp>

#include "support/temporary_folder.hpp"

namespace kvx10::host {
namespace {

using namespace platform;
using testing::ElementsAre;

// Binds one service and returns it by value, to be called at once or kept for several calls. A
// failed bind is reported but does not stop the test, so the call after it still takes place.
template <const auto& symbol>
Bound<symbol> bound() {
  Bound<symbol> function;
  EXPECT_EQ(function.bind(), 0) << symbol.name;
  return function;
}

/// Builds a module in module memory, as the NC manager does.
void* build_module(const char* name, std::string_view content) {
  PackedModuleName packed{};
  EXPECT_EQ(conv_asc2qxstr(name, packed), 0);
  // The header is made first because it gives the total length, which is more than header and
  // content together. That length sizes both the allocation and the image.
  const auto header = DataModuleHeader::of(packed, {.type = NcModuleType::CamProfile}, 0x1234,
                                           build_time, content.size());
  void* memory = nullptr;
  EXPECT_EQ(QxmAllocModuleMemory(header.module.length, MemoryKind::UserRam, memory), 0);
  const MutableBytes image{static_cast<std::uint8_t*>(memory), header.module.length};
  ByteWriter{image}.bytes(bytes_of(header)).bytes(bytes_of_text(content));
  // Must come last, since the checksum covers the bytes written above. A byte changed after this
  // makes the module count as damaged.
  EXPECT_EQ(MO_chk_checksum(image, ChecksumMode::Complete), 0);
  // The memory belongs to the caller until an install succeeds; a refused image can be changed and
  // offered again.
  return memory;
}

TEST(DataModule, LengthsAndDatesHaveTheirStoredForm) {
  // The added length is not constant: 198 bytes grow by 6, 508 by 4 and 512 by 8. A length must
  // therefore come from this function and not from a fixed surcharge.
  EXPECT_EQ(module_length_with_check_words(88 + 10 + 100), 204U);
  EXPECT_EQ(module_length_with_check_words(508), 512U);
  EXPECT_EQ(module_length_with_check_words(512), 520U);
  constexpr NcDateTime last{2027, 12, 31, 23, 59, 59, 99};
  constexpr NcDateTime first{2028, 1, 1};
  EXPECT_THAT(DateTimeT5::pack(last).bytes, ElementsAre(0xFF, 0x9F, 0xBF, 0x7D, 0xE3));
  // The first byte is twice 28 for 2028, but 0xFF, which is 2 * 127 + 1, for 2027. The stored year
  // jumps between these two dates, so both are unpacked again to show that neither changes.
  EXPECT_EQ(DateTimeT5::pack(first).bytes[0], 2 * 28);
  EXPECT_EQ(DateTimeT5::pack(last).unpack(), last);
  EXPECT_EQ(DateTimeT5::pack(first).unpack(), first);
}

TEST(DataModule, NamesSurvivePackingOrAreRefused) {
  PackedModuleName packed{};
  ModuleNameText text{};
  // Ten characters are the longest name accepted here, and upper and lower case come back as they
  // were. Below, eleven characters, an empty name, a blank and a slash are refused.
  for (const char* name : {"a", "0", "$$DgxEtxEn", "##########", "Kvx10_MC"}) {
    ASSERT_EQ(conv_asc2qxstr(name, packed), 0) << name;
    ASSERT_EQ(conv_qxstr2asc(packed, text), 0);
    EXPECT_STREQ(text.data(), name);
  }
  for (const char* name : {"", "elevenchars", "a b", "a/b"}) {
    EXPECT_EQ(conv_asc2qxstr(name, packed), status::invalid_name) << name;
  }
}

TEST(DataModule, ASectionThatIsCutOffCannotBeRead) {
  const ModuleBytes module = make_data_module("m", NcModuleType::Deployment, "0123456789");
  Bytes section;
  EXPECT_EQ(MO_read(module, 2, section), 0);
  EXPECT_EQ(text_of(section), "0123456789");
  EXPECT_NE(MO_read(module, 3, section), 0);
  // Tries every shorter length from 0 to 97. The section is complete at 98 bytes, 88 and the 10 of
  // its text, so the loop stops before that.
  for (std::size_t length = 0; length < 98; ++length) {
    EXPECT_NE(MO_read(Bytes{module}.first(length), 2, section), 0) << length;
  }
}

TEST(ModuleStore, AllThreeInterfacesSeeTheSameModules) {
  // The machine's own module comes first in the store, so the walk below needs one step on from
  // the first handle to reach "cam".
  Controller plc{Machine::bare().add_module(make_library_module("other", 0x0102))};
  std::uint16_t index = 0;
  void* image = build_module("cam", "abcde");
  ASSERT_EQ(bound<symbols::QX_install>()(image, 0, index), 0);

  const ModuleHandle handle = bound<symbols::moGetNext>()(bound<symbols::moGetFirst>()());
  EXPECT_STREQ(bound<symbols::moGetNameRef>()(handle), "cam");
  // The two interfaces number the same module differently: the data object ID is the install index
  // plus 1.
  EXPECT_EQ(bound<symbols::moHandleToDataObjId>()(handle), index + 1U);
  // The module is installed in place and not copied, so its address is the one that was allocated.
  // The memory now belongs to the store, and freeing it is refused below.
  EXPECT_EQ(bound<symbols::moGetModulePtr>()(handle).data(), image);
  // Only the low byte of the 0x1234 given to the header.
  EXPECT_EQ(bound<symbols::moGetRevision>()(handle), 0x34);
  EXPECT_EQ(MEM_gettyp(image), MemoryKind::UserRam);
  EXPECT_NE(QxmFreeModuleMemory(image), 0);

  DataObjectId id = 0;
  EXPECT_NE(ncda_id(28, "cam", id), 0);
  ASSERT_EQ(ncda_id(27, "cam", id), 0);
  EXPECT_EQ(bound<symbols::ncda_wr>()(id, "XY", 2, 1), 0);
  // Offset 7 lies beyond the 5 bytes of content. The write is refused as a whole, so the text
  // shows just the first one: "XY" at offset 1 turns "abcde" into "aXYde".
  EXPECT_NE(bound<symbols::ncda_wr>()(id, "XY", 2, 7), 0);
  EXPECT_EQ(plc.module("cam")->text(), "aXYde");
  Buffer copy = to_buffer(plc.module("cam")->image);
  // The write through `ncda_wr` must also have renewed the checksum, or the changed module would
  // no longer verify.
  EXPECT_EQ(MO_chk_checksum(copy, ChecksumMode::Verify), 0);
}

TEST(ModuleStore, AModuleReplacesItsNamesakeUnlessThatIsAttachedOrItIsDamaged) {
  Controller plc{Machine::bare()};
  const auto install = bound<symbols::QX_installEx>();
  ModuleHandle first{};
  ModuleHandle second{};
  ASSERT_EQ(install(build_module("cam", "old"), 0, 0, first), 0);
  // A view into the old module's memory, kept to show at the end that replacing the module neither
  // frees nor overwrites it.
  const std::string_view old_text = plc.module("cam")->text();

  auto* image = static_cast<std::uint8_t*>(build_module("cam", "new"));
  // Flips one bit after the checksum was made; the same line again further down restores the byte,
  // and with it a valid image.
  image[90] ^= 1;
  EXPECT_EQ(install(image, 0, 0, second), status::damaged_module);
  image[90] ^= 1;
  // While the old module is attached, even a sound image of the same name is refused. After the
  // detach the very same image goes in.
  bound<symbols::moAttach>()(first);
  EXPECT_NE(install(image, 0, 0, second), 0);
  bound<symbols::moDetach>()(first);
  ASSERT_EQ(install(image, 0, 0, second), 0);
  // The handle stays the same over the replacement, so a holder of the old one now reaches the new
  // content.
  EXPECT_EQ(second, first);
  EXPECT_EQ(plc.module("cam")->text(), "new");
  EXPECT_EQ(old_text, "old");
}

class Files : public testing::Test {
 protected:
  // Runs after `plc` has been built, so the device's folder appears only now, before the first
  // file call. It lies one level below the temporary folder, where a file that escaped the device
  // would be seen.
  Files() { std::filesystem::create_directory(folder.path_of("device")); }

  static FileCreate_typ create(const char* file, const char* device = "DEV") {
    FileCreate_typ block{.device = device, .file = file};
    bound<symbols::FileCreate>()(block);
    return block;
  }

  test::TemporaryFolder folder;
  Controller plc{Machine::bare().add_file_device("DEV", folder.path_of("device"))};
};

TEST_F(Files, AFileIsWrittenCopiedReadAndDeleted) {
  FileWrite_typ write{.ident = create("a").ident, .offset = 2, .source = "text", .length = 4};
  bound<symbols::FileWrite>()(write);
  // A second create fails and leaves the content alone, as the length of the copy shows below.
  EXPECT_EQ(create("a").status, status::already_exists);
  plc.restart();
  FileCopy_typ copy{true, "DEV", "a", "DEV", "b"};
  bound<symbols::FileCopy>()(copy);
  FileOpen_typ open{.device = "DEV", .file = "b"};
  bound<symbols::FileOpen>()(open);
  // The write began at offset 2 of an empty file, so 2 + 4 bytes give 6.
  ASSERT_EQ(open.length, 6U);

  char text[8] = "";
  FileRead_typ read{.ident = open.ident, .offset = 3, .destination = text, .length = 3};
  bound<symbols::FileRead>()(read);
  EXPECT_STREQ(text, "ext");
  // From offset 3 there are only 3 bytes left. A read of 4 is an error, not a shorter read.
  read.length = 4;
  bound<symbols::FileRead>()(read);
  EXPECT_NE(read.status, 0);

  FileDelete_typ remove{.device = "DEV", .file = "a"};
  bound<symbols::FileDelete>()(remove);
  EXPECT_FALSE(folder.has("device/a"));
  bound<symbols::FileDelete>()(remove);
  EXPECT_EQ(remove.status, status::not_found);
}

TEST_F(Files, ANameCannotLeaveItsDevice) {
  // `out` leads back to the folder above the device, and `link` to a file that does not exist yet,
  // which a create through the link would bring into being.
  std::filesystem::create_directory_symlink(folder.path(), folder.path_of("device/out"));
  std::filesystem::create_symlink(folder.path_of("x"), folder.path_of("device/link"));
  const std::string absolute = folder.path_of("x");
  // "../device2" begins with the device's own path as text, so a mere comparison of prefixes would
  // let it pass.
  for (const char* name :
       {"../x", "..\\x", "a/../../x", "../device2", "out/x", "link", "", ".", absolute.c_str()}) {
    EXPECT_EQ(create(name).status, status::invalid_name) << name;
  }
  EXPECT_FALSE(folder.has("x"));
  EXPECT_EQ(create("x", "OTHER").status, status::not_found);
}

TEST(Restart, KeepsModulesAndRetainedVariablesAndNothingElse) {
  int plain = 1;
  int retained[2] = {1, 1};
  Machine machine = Machine::bare();
  machine.add_variable("plain", plain).add_variable("retained", retained, Retention::Retained);
  Controller plc{machine};
  // Two cycles raise `plain` to 2 and 3 and add both to `retained[1]`: 1 + 2 + 3 = 6. The restart
  // sets `plain` back to 1 but keeps the program, so one more cycle makes it 2 again and the sum
  // 8.
  plc.add_program(TaskClass{1}, [&] { retained[1] += ++plain; });
  plc.install_module(make_data_module("kept", NcModuleType::CamProfile, "data"));
  ERRxwarning(1, 2, "before");
  plc.run_cycles(2);
  EXPECT_EQ(plc.log_text(), "   0.000000 s  warning     1 (2)  before\n");

  plc.restart();
  plc.run_cycles();
  EXPECT_EQ(plain, 2);
  EXPECT_EQ(retained[1], 1 + 2 + 3 + 2);
  EXPECT_EQ(plc.module("kept")->text(), "data");
  EXPECT_TRUE(plc.log().empty());
  ProcessVariable variable;
  EXPECT_EQ(PVx_access("retained", variable), 0);
  EXPECT_EQ(variable.element_count, 2U);
  EXPECT_EQ(PVx_access("missing", variable), status::variable_not_found);
}

TEST(Logbook, AnEntryIsReadBackInItsLayout) {
  Machine machine = Machine::bare();
  // The logbook has to be named before the Controller is built.
  machine.logbooks = {"$safety"};
  Controller plc{machine};
  plc.write_logbook("$safety", 0x1C401, bytes_of_text("fixed"), "If1.ST2");
  LogbookInfo info;
  ASSERT_EQ(bound<symbols::YrLogGetInfo>()("$safety", info), 0);
  Buffer entry(1024);
  std::size_t length = 0;
  ASSERT_EQ(bound<symbols::YrLogRead>()(info.ident, info.newest_index, entry, length), 0);
  EXPECT_EQ(load_le<std::uint32_t>(entry, 40), 0x1C401U);
  // The word at 16 is an offset counted from byte 88, and the word at 20 is the text's length.
  EXPECT_EQ(text_of(slice(Bytes{entry}, 88 + load_le<std::uint32_t>(entry, 16),
                          load_le<std::uint32_t>(entry, 20))),
            "If1.ST2");
}

}  // namespace
}  // namespace kvx10::host
