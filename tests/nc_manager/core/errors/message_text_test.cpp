/*
 * Checks how an error record becomes lines of text, from the filling of a fixed-width buffer up to
 * whole messages in a chosen language. The fixture holds a list of text sets and one request; a
 * test registers the sets, then translates records through the request and reads the lines back
 * out of the buffer. When no text can be made, the first line explains why and the status says
 * Failed. Settings that a test changes in the request stay in force for its later translations.
 */
#include "core/errors/message_text.hpp"

#include <memory>
#include <string>

#include <gmock/gmock.h>

#include <kvx10/fb_id.hpp>
#include <kvx10/host/controller.hpp>

#include "core/errors/message_lines.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

using host::Buffer;
using testing::ElementsAre;

// A 25-byte buffer at 9 columns has lines at 0, 9 and 18, the last with only 7 bytes. With format
// 0 the text wraps as "one two t" and "hree", padded with blanks. Terminators leave 8 characters a
// line, so the "t" moves down; breaking at blanks moves the whole word down.
TEST(MessageLines, FillsAndBreaksLinesByFormat) {
  using namespace text_format;
  const std::pair<std::uint16_t, std::string> cases[] = {
      {0, "one two three     next~~~"},
      {terminate_lines, "one two ~three~   next~~~"},
      {break_at_blanks, "one two  three    next~~~"},
      {terminate_lines | break_at_blanks, "one two~ three~   next~~~"},
  };
  for (auto [format, expected] : cases) {
    std::string buffer(25, '\0');
    MessageLines lines{buffer, 9, format};
    lines.next_msg_line();
    lines.copy_msg_text("one two three");
    lines.next_msg_line();
    // Two pieces without a new line between them join up as "next".
    lines.copy_msg_text("ne");
    lines.copy_msg_text("xt");
    // Makes the NULs visible, so that terminators and untouched bytes can be told from padding
    // blanks.
    std::ranges::replace(buffer, '\0', '~');
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(lines.count(), 3);

    // After "next" the third line has 3 bytes left. "123" fills them exactly with format 0, but a
    // terminator needs one of them, which leaves room for "12".
    lines.copy_msg_text(format == 0 ? "123" : "12");
    EXPECT_FALSE(lines.overflowed());
    lines.copy_msg_text("34");
    EXPECT_TRUE(lines.overflowed());
  }
}

class MessageText : public testing::Test {
 protected:
  MessageText() {
    EXPECT_TRUE(InitYrFunct(list->functions));
    // A text module has to carry this version: german_texts() does so by default, while one with
    // 0x3130 is registered with error 32102.
    list->version = package_version;
  }

  // Starts from an empty list, so it can run again after another module is installed. Modules must
  // be installed before the call, as this is where they are read.
  void register_sets() {
    list->text_sets = {};
    EXPECT_TRUE(read_nc_etx(*list));
    link_builtin_text_set(*list);
  }

  /// The lines, or the one text that says why there are none.
  std::vector<std::string> lines() const {
    std::vector<std::string> texts;
    // A failure may leave the line count at 0 with its explanation in the first line, so that one
    // is read in any case.
    for (std::size_t line = 0; line < std::max<std::size_t>(request.text.lines, 1); ++line) {
      // Each string ends at the first NUL, which is why the request asks for terminated lines.
      texts.emplace_back(buffer + line * request.text.columns);
    }
    return texts;
  }

  // Replaces only the current record and the set name; an explicit record, the format and the
  // sizes stay as the test left them.
  std::vector<std::string> translate(const ErrorRecord& record, std::string_view set = "") {
    request.current = record;
    set_text(request.text.text_set, set);
    message_text_export(list.get(), &request, TextMode::AtOnce);
    return lines();
  }

  std::string failure(const ErrorRecord& record, std::string_view set = "") {
    const auto texts = translate(record, set);
    EXPECT_EQ(request.text.status, TextStatus::Failed);
    return texts.front();
  }

  host::Controller plc{host::Machine::bare()};
  std::unique_ptr<NcList> list = std::make_unique<NcList>();
  char buffer[320]{};
  // The 320 bytes make four lines of 80 columns.
  MessageBlock request{.text = {.format = text_format::terminate_lines,
                                .columns = 80,
                                .buffer_length = sizeof buffer,
                                .buffer = buffer}};
};

TEST_F(MessageText, NamesTheParameterTheErrorAndItsInformation) {
  register_sets();
  EXPECT_THAT(translate(error_of(ErrorCode::AxisInvalid, 21)),
              ElementsAre("The axis object is invalid", "PLCopen_FB: FB_MC_QX_ReadParID"));
  // A number without a name is shown bare instead of failing the message.
  EXPECT_THAT(translate(error_of(ErrorCode::AxisInvalid, 200)),
              ElementsAre("The axis object is invalid", "PLCopen_FB: 200"));
  // The info carries the bit pattern of a float, and the record's parameter adds a line of its own
  // in front.
  EXPECT_THAT(translate(error_of(ErrorCode::RealAboveMaximum, std::bit_cast<std::uint32_t>(2.5F),
                                 ParId::BrakeReleaseDelay)),
              ElementsAre("Motor holding brake: Release delay",
                          "Value of parameter higher than maximum value", "Maximum value: 2.5"));
  EXPECT_THAT(translate(error_of(ErrorCode::NecessaryParameterTooHigh, 93)),
              ElementsAre(testing::_, "Parameter ID: 93 (CTRL Controller: Command)"));
  EXPECT_THAT(translate(error_of(ErrorCode::NecessaryParameterTooHigh, 1999, ParId{1999})),
              ElementsAre(testing::_, "Parameter ID: 1999 (parameter id not found)"));
  EXPECT_THAT(translate(error_of(ErrorCode{7012}, 0, ParId{63488})),
              ElementsAre("Parameter 63488", "Error 7012"));
  EXPECT_EQ(request.text.status, TextStatus::Done);

  const ErrorRecord other = error_of(ErrorCode::InvalidParId);
  // An explicit record wins over the current one: the text is that of InvalidParId although
  // translate() sets AxisInvalid. The pointer is kept in the request, so the record must outlive
  // the call.
  request.text.record = &other;
  EXPECT_THAT(translate(error_of(ErrorCode::AxisInvalid)), ElementsAre("Invalid parameter ID"));
}

TEST_F(MessageText, InformationCanHaveTheTypeOfTheRecordsParameter) {
  register_sets();
  const auto write = [&](ParId par_id) {
    // write_message() is called directly here, so status and buffer are reset by hand; otherwise
    // remains of the previous message could pass for new text.
    request.text.status = TextStatus::Done;
    std::ranges::fill(buffer, 0);
    write_message(list->text_sets, {ErrorCode{1}, InfoType::ParameterValue, "Text", "Value"},
                  error_of(ErrorCode{1}, 0xFFFF'FFFE, par_id), request.text);
    return lines();
  };
  // The parameter's type decides how much of the info counts: ControllerMode is one byte wide, so
  // 0xFFFFFFFE shows as 0xFE, which is 254.
  EXPECT_THAT(write(ParId::ControllerMode),
              ElementsAre("CTRL Controller: Mode", "Text", "Value: 254"));
  EXPECT_EQ(request.text.status, TextStatus::Done);
  // Override consists of two values, so a single info cannot be shown in its type.
  EXPECT_THAT(write(ParId::Override),
              ElementsAre(testing::_, "Text", "Value: ??? (invalid data type)"));
  EXPECT_EQ(write(ParId{0x8001}).front(), "Request-Parameter: 32769");
  EXPECT_THAT(write(ParId{1999}), ElementsAre("Request-Parameter: 1999 (parameter id not found)",
                                              "Text", "Value: ??? (parameter type not found)"));
  EXPECT_EQ(request.text.status, TextStatus::Failed);
}

TEST_F(MessageText, WithoutAnySetOnlyTheInformationShows) {
  // No set is registered in this test, and the record is still not lost: its info is shown as a
  // plain number.
  EXPECT_THAT(translate(error_of(ErrorCode::CyclicReadTimeout, 7)), ElementsAre("Info: 7"));
  EXPECT_THAT(translate(error_of(ErrorCode::InvalidParId)),
              ElementsAre("Info: Not existing for this number"));
}

TEST_F(MessageText, AFailureIsExplainedInTheBuffer) {
  register_sets();
  const ErrorRecord record = error_of(ErrorCode::CyclicReadTimeout);
  EXPECT_EQ(failure(error_of(ErrorCode{5})), "Message number 5 not found");
  EXPECT_EQ(failure(record, "nosuchset"), "The Error Text table does not exist");
  // From here on the settings pile up, which also shows the order of the checks: the bad format is
  // reported although the buffer is still too small, and the bad column counts although the format
  // is still 4.
  request.text.buffer_length = 80;
  EXPECT_EQ(failure(record), "Data buffer too small");
  request.text.format = 4;
  EXPECT_EQ(failure(record), "format is invalid");
  request.text.columns = 3;
  EXPECT_EQ(failure(record), "columns < 4");
  request.text.columns = 81;
  EXPECT_EQ(failure(record), "data_len < columns");

  message_text_export(list.get(), &request, TextMode{7});
  EXPECT_STREQ(buffer, "Invalid mode: 7");
  // Nothing in this fixture gives the list an idle task, so the deferred mode has nobody to hand
  // the text to.
  message_text_export(list.get(), &request, TextMode::InIdleTask);
  EXPECT_STREQ(buffer, "NcIdleTask ID zero: Text not possible");
  // With 39 bytes not even an explanation is written, and only the status tells what happened.
  request.text.buffer_length = 39;
  translate(record);
  EXPECT_EQ(request.text.status, TextStatus::BufferTooShort);
  request.text.buffer = nullptr;
  // lines() reads the fixture's own array and not the request's pointer, so the null pointer does
  // no harm here.
  translate(record);
  EXPECT_EQ(request.text.status, TextStatus::NoBuffer);
}

host::ModuleBytes german_texts(std::uint16_t version = package_version) {
  return host::make_error_text_module("deutsch", {.error =
                                                      [](ErrorCode code, host::ErrorText& row) {
                                                        // Other codes leave the row untouched, so the module
                                                        // has a text for this error alone.
                                                        if (code == ErrorCode::CyclicWriteTimeout)
                                                          row = {"Keine Antwort", "Zeit"};
                                                      },
                                                  .parameter =
                                                      [](ParId par_id, std::string& name) {
                                                        if (par_id == ParId::ControllerCommand)
                                                          name = "Regler: Befehl";
                                                      },
                                                  .version = version});
}

TEST_F(MessageText, AModuleSuppliesAnotherLanguage) {
  plc.install_module(german_texts());
  register_sets();
  EXPECT_THAT(
      translate(error_of(ErrorCode::CyclicWriteTimeout, 9, ParId::ControllerCommand), "deutsch"),
      ElementsAre("Regler: Befehl", "Keine Antwort", "Zeit: 9"));
}

TEST_F(MessageText, ADamagedModuleIsRegisteredWithItsError) {
  const host::ModuleBytes intact = german_texts();
  const host::ModuleView view{intact};
  using Sections = std::vector<Buffer>;  // From section 1 on.
  // Rows are 6 bytes long and follow 6 bytes that begin with the row count. A negative row counts
  // from the end: with 10 rows, -1 gives 6 * 10 = 60, the same place as row 9.
  const auto key_of_row = [](Buffer& index, int row) {
    const int rows = load_le<std::uint16_t>(index);
    return MutableBytes{index}.subspan(6 * (row < 0 ? rows + row + 1 : row + 1));
  };
  // s[0] is section 1, so the missing fourth section is reported as Info 4. For a wrong key the
  // info is the key itself, here 77, and the error number tells which of the two indexes it stood
  // in.
  const std::pair<std::function<void(Sections&)>, std::string> cases[] = {
      {[](Sections& s) { s.pop_back(); }, "32103 (Info: 4)"},
      {[](Sections& s) { s[1].clear(); }, "32104 (Info: 2)"},
      {[](Sections& s) { s[0].resize(600); }, "32105 (Info: 1)"},
      {[](Sections& s) { s[3].resize(100); }, "32105 (Info: 4)"},
      {[&](Sections& s) { key_of_row(s[0], 5)[4] = 0x7F; }, "32105 (Info: 2)"},
      {[&](Sections& s) { key_of_row(s[0], 1)[0] = 77; }, "32106 (Info: 77)"},
      {[&](Sections& s) { key_of_row(s[2], 1)[0] = 77; }, "32107 (Info: 77)"},
      {[&](Sections& s) { key_of_row(s[0], -1)[0] = 0xFE; }, "32108 (Info: 0)"},
      {[](Sections& s) { store_le<std::uint16_t>(s[2], 0, 10); }, "32109 (Info: 0)"},
  };
  const auto error_of_set = [&](const host::ModuleBytes& module) {
    plc.install_module(module);
    register_sets();
    // The damaged set must still be found by its name; otherwise the text would be that of a table
    // that does not exist.
    return failure(error_of(ErrorCode::InvalidParId), "deutsch");
  };
  for (const auto& [damage, error] : cases) {
    Sections sections;
    // The sections are copied afresh for each case, so one damage does not carry over into the
    // next.
    for (std::uint16_t n = 1; n <= 4; ++n) sections.push_back(host::to_buffer(view.section(n)));
    damage(sections);
    EXPECT_EQ(error_of_set(host::make_nc_module("deutsch", view.descriptor(), sections)),
              "Error Text init error: " + error);
  }
  EXPECT_EQ(error_of_set(german_texts(0x3130)), "Error Text init error: 32102 (Info: 0)");
}

}  // namespace
}  // namespace kvx10::nc
