/*
 * Writes entries into the safety logbook and checks which axis error comes out of each. The
 * default entry is one that gets through: code 0xC403 with a text naming SS2 of ST5 arrives as
 * error 35003 with info 7 on ax2. Most tests change a field or two and call import, which takes
 * the errors of both axes, so that the next entry starts from empty lists. The text names the
 * interface and the drive, and the number is made from the code and, where the manager's module
 * brings a table, from the info as well.
 */
#include <string_view>

#include <gmock/gmock.h>

#include <kvx10/mc.hpp>

#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

constexpr std::uint32_t safety_error = 0x1C401;
constexpr const char* logbook = "$safety";

struct SafetyEntry {
  std::uint32_t event_id = safety_error;
  std::uint16_t code = 0xC403;
  std::uint32_t info = 7;
  std::string text = "Plk1.ST5.SS2: Safe speed exceeded";
  std::uint16_t axis = 0;  ///< Read only for the module of the whole drive.
};

/// Ax1 and Ax2 on the two channels of drive 5 of interface Plk1, whose safety module serves both,
/// and the safety controller beside them.
class SafetyLogbook : public ManagerTest {
 protected:
  SafetyLogbook() {
    machine.omitted_modules.erase(host::module_names::library);
    for (const unsigned channel : {1U, 2U}) {
      machine.axis("Ax" + std::to_string(channel)).on_powerlink(5, "Plk1").on_channel(channel);
    }
    host::DriveDescription& drive = machine.powerlink("Plk1").drive(5);
    drive.korvex_id = 5;
    drive.safety = host::SafetyModule::PerChannel;
    machine.add_module(host::make_library_module("TutaMC", package_version));
    machine.logbooks.push_back(logbook);
    machine.manager.import_safety_logbook = true;
  }

  void write(const SafetyEntry& entry) {
    // The 21 bytes reach exactly to the end of the info, which starts at 17 and takes 4. The code
    // and the axis take 2 bytes each before it, so the offsets can't be moved one by one.
    host::Buffer fixed(21);
    store_le(fixed, 13, entry.code);
    store_le(fixed, 15, entry.axis);
    store_le(fixed, 17, entry.info);
    plc().write_logbook(logbook, entry.event_id, fixed, entry.text);
  }

  /// Writes the entry, lets it be imported, and returns what each axis has got.
  std::array<ErrorRecords, 2> import(const SafetyEntry& entry) {
    write(entry);
    plc().run_for(100ms);
    return {take_errors(ax1), take_errors(ax2)};
  }

  static std::vector<NetTraceRecord> traced_errors() {
    std::vector<NetTraceRecord> found;
    for (const NetTraceRecord& record : trace_records()) {
      // The data of a trace record starts with the parameter id; for an error the number follows
      // at byte 2 and the info at byte 4.
      if (load_le<ParId>(record.data) == ParId::ErrorRecord) found.push_back(record);
    }
    return found;
  }
};

TEST_F(SafetyLogbook, AnErrorOfAChannelReachesItsAxisTheTraceAndItsText) {
  start();
  EXPECT_NE(plc().logged("TutaMC Logger errors into axis structure = Yes"), nullptr);
  write({});
  ASSERT_TRUE(until([&] { return ax2.message.count() != 0; }));
  EXPECT_EQ(ax2.message.current, (ErrorRecord{{}, ErrorCode{35003}, 7}));
  EXPECT_EQ(ax1.message.count(), 0);

  const std::vector<NetTraceRecord> traced = traced_errors();
  ASSERT_EQ(traced.size(), 1U);
  EXPECT_EQ(load_le<std::uint16_t>(traced[0].data, 2), 35003);
  EXPECT_EQ(load_le<std::uint32_t>(traced[0].data, 4), 7U);
  EXPECT_EQ(traced[0].object_type, 1);
  // The trace counts channels from 0, while Ax2 was put on channel 2 of the drive.
  EXPECT_EQ(traced[0].channel, 1);

  ax2.message.text.format = text_format::terminate_lines;
  ax2.message.text.columns = 100;
  char text[200]{};
  MC_ReadAxisError_typ errors{.Axis = &ax2, .DataAddress = text, .DataLength = sizeof text};
  set_text(errors.DataObjectName, "$$DgxEtxEn");  // The manager's English texts.
  plc().add_program(machine.nc_task_class, [&] { MC_ReadAxisError(&errors); });
  errors.Enable = true;
  ASSERT_TRUE(until([&] { return errors.Valid && text[0] != 0; }));
  EXPECT_EQ(errors.AxisErrorID, ErrorCode{35003});
  EXPECT_THAT(std::string_view{text}, testing::StartsWith("QMC Fail Safe: "));
}

TEST_F(SafetyLogbook, TheModuleOfTheWholeDriveNamesTheAxisInItsFixedPart) {
  start();
  const ErrorRecords one = only(ErrorCode{35003}, 7);
  const SafetyEntry whole_drive{.text = "Plk1.ST5.TutaMOTION1: Safe stop", .axis = 0};
  // Axis 0 in the fixed part means both axes, and 1 means the first alone. Although two axes get
  // the error, the trace receives a single record.
  EXPECT_EQ(import(whole_drive), (std::array{one, one}));
  const std::vector<NetTraceRecord> traced = traced_errors();
  ASSERT_EQ(traced.size(), 1U);
  EXPECT_EQ(traced[0].object_type, 0);

  EXPECT_EQ(import({.text = "Plk1.ST5.TutaMOTION1: Safe stop", .axis = 1}),
            (std::array{one, ErrorRecords{}}));
  // The default axis of 0 does not spread this error to both axes: SS1 in the text already names
  // the channel.
  EXPECT_EQ(import({.text = "Plk1.ST5.SS1: x"}), (std::array{one, ErrorRecords{}}));
}

TEST_F(SafetyLogbook, TheSecondGroupIsOffsetAndTheFirstKeepsItsNumberWithoutATable) {
  start();
  // The low byte of the code is added to 35000, and for the second group another 256: 0xC512 gives
  // 35000 + 256 + 18 = 35274. For 0x0A17 the 256 is left out, which gives 35000 + 23 = 35023.
  for (const auto& [code, number] : {std::pair{0xC512, 35274}, {0xC5FF, 35511}, {0x0A17, 35023}}) {
    SCOPED_TRACE(code);
    const auto [axis_1, axis_2] = import({.code = static_cast<std::uint16_t>(code), .info = 9});
    EXPECT_EQ(axis_2, only(ErrorCode{static_cast<std::uint16_t>(number)}, 9));
  }
}

TEST_F(SafetyLogbook, OnlyNewSafetyErrorsOfKnownAxesAreImported) {
  // The platform runs alone at first, so that an entry can be in the logbook before the libraries
  // start. The empty results below also show that it is not picked up later.
  power_on(host::Start::PlatformOnly);
  write({.info = 1});  // Before the start.
  plc().start_libraries();
  EXPECT_TRUE(plc().run_until_axes_ready());

  const std::array<ErrorRecords, 2> nothing{};
  for (const SafetyEntry& passed_over : std::initializer_list<SafetyEntry>{
           {.event_id = 0x1C501},
           {.event_id = 0x1C300},
           {.text = ""},
           {.text = "Plk1.ST6.SS2: no such drive"},
           {.text = "Plk1.ST5.SS3: no such axis"},
           {.text = "Plk2.ST5.SS2: no such interface"},
           {.text = "Plk1.ST5.XX2: no such module"},
           {.text = "Plk1.ST5.SS2 without colon"},
           {.text = "Plk1.ST.SS2: no node"},
       }) {
    SCOPED_TRACE(passed_over.text + " " + std::to_string(passed_over.event_id));
    EXPECT_EQ(import(passed_over), nothing);
  }
  // A text that begins inside the fixed part's place is too short to have one.
  plc().write_logbook(logbook, safety_error, {}, "Plk1.ST5.SS2:");
  // An entry that counts, sent after those passed over, shows that the import is still at work.
  EXPECT_EQ(import({.event_id = 0x1C8FF, .info = 2}),
            (std::array{ErrorRecords{}, only(ErrorCode{35003}, 2)}));

  // Cleared, the logbook counts from 1 again.
  plc().clear_logbook(logbook);
  // Gives the manager time to find the logbook empty before the next entry arrives.
  plc().run_for(100ms);
  EXPECT_EQ(import({.info = 3}), (std::array{ErrorRecords{}, only(ErrorCode{35003}, 3)}));
}

/// Section 5 of the manager's module: {key, offset, reserved} sorted by key, behind their count.
host::Buffer error_map(std::uint32_t count,
                       std::initializer_list<std::pair<std::uint32_t, int>> rows) {
  // 4 bytes for the count and 8 for each row: 4 of key, 2 of offset and 2 that stay unwritten. The
  // count is a parameter of its own so that it can disagree with the rows.
  host::Buffer map(4 + 8 * rows.size());
  store_le(map, 0, count);
  std::size_t at = 4;
  for (const auto& [key, offset] : rows) {
    store_le(map, at, key);
    store_le(map, at + 4, static_cast<std::uint16_t>(offset));
    at += 8;
  }
  return map;
}

TEST_F(SafetyLogbook, TheManagersTableTranslatesTheFirstGroup) {
  // A key has the low byte of the code in its upper half and the low 16 bits of the info in its
  // lower half: 0xC403 with info 7 looks up 0x00030007 and gives 35000 + 100. The offset 600 is
  // not accepted and leaves the error at 35003, while 511 is still taken. The count claims 1000
  // rows where four follow, so the search has to end with the section.
  const host::Buffer map =
      error_map(/*more than the section holds*/ 1000,
                {{0x0001'0005, 10}, {0x0003'0007, 100}, {0x0003'0008, 600}, {0x0009'0000, 511}});
  machine.add_module(host::make_library_module(host::module_names::manager, package_version,
                                               {{}, {}, {}, {}, map}));
  start();
  // The info 0x00020005 is cut to 5, so code 0x1201 finds the key 0x00010005 and gives 35010. Info
  // 9 and code 0xC404 have no row and keep the number made from the code alone.
  for (const auto& [code, info, number] : {std::tuple{0xC403, 7U, 35100},
                                           {0x1201, 0x0002'0005U, 35010},
                                           {0xC403, 8U, 35003},
                                           {0xC409, 0U, 35511},
                                           {0xC403, 9U, 35003},
                                           {0xC404, 7U, 35004}}) {
    SCOPED_TRACE(number);
    const auto [axis_1, axis_2] = import({.code = static_cast<std::uint16_t>(code), .info = info});
    EXPECT_EQ(axis_2, only(ErrorCode{static_cast<std::uint16_t>(number)}, info));
  }
}

}  // namespace
}  // namespace kvx10::test
