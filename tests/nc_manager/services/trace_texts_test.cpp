/*
 * Checks how trace conditions are read and written as words, how attribute texts are escaped, and
 * how trace blocks become text charts. The chart tests build binary blocks with block(), let
 * write_text_chart write them into a TextSink, and split the text with lines() to compare single
 * rows.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kvx10/arithmetic.hpp>
#include <kvx10/bytes.hpp>

#include "network/storage/sink.hpp"
#include "services/trace/configuration_files.hpp"
#include "services/trace/text_chart.hpp"
#include "services/xml_text.hpp"

namespace kvx10::nc {
namespace {

using testing::HasSubstr;

TEST(TraceConditions, AreReadFromOneOrTwoWordsInEitherOrderAndWrittenBack) {
  const std::pair<std::string_view, std::optional<TraceEvent>> cases[] = {
      {"ncOFF", TraceEvent::Off},
      {"ncABOVE_WINDOW", TraceEvent::AboveWindow},
      {"  ncENTRY +  ncABOVE_WINDOW ", TraceEvent::EnteringAbove},
      {"ncIN_WINDOW+ncENTRY", TraceEvent::EnteringWindow},
      {"ncOFF+ncENTRY", std::nullopt},
      {"ncIN_WINDOW+ncOUT_WINDOW", std::nullopt},
      {"ncENTRY", std::nullopt},
      {"ncENTRY+ncENTRY", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"ncABOVE", std::nullopt},
  };
  for (const auto& [text, event] : cases)
    EXPECT_EQ(ParIDTraceTrigger_EventValue_for_ConditionText(text), event) << text;
  // The way back goes through the text, so both directions must agree on the words. An event value
  // without a condition, such as 41, gives no text at all.
  for (const TraceEvent event :
       {TraceEvent::Off, TraceEvent::LeavingWindow, TraceEvent::EnteringBelow}) {
    EXPECT_EQ(ParIDTraceTrigger_EventValue_for_ConditionText(*condition_of_event(event)), event);
  }
  EXPECT_FALSE(condition_of_event(TraceEvent{41}));
}

TEST(AttributeTexts, EscapeQuotesBracketsAndAmpersandsThatBeginNoEntity) {
  // The closing bracket stays as it is, since XML allows it inside an attribute value.
  EXPECT_EQ(escaped(R"(a "b" <c> & d)"), "a &quot;b&quot; &lt;c> &amp; d");
  EXPECT_EQ(escaped("A&amp;B &#65; &#x41; &lt;"), "A&amp;B &#65; &#x41; &lt;");
  EXPECT_EQ(escaped("&foo; &# &#x; &"), "&amp;foo; &amp;# &amp;#x; &amp;");
  // References to codes that no document may hold would make the answer unreadable.
  EXPECT_EQ(escaped("&#0; &#x1; &#xD800; &#99999999999; &#x110000;"),
            "&amp;#0; &amp;#x1; &amp;#xD800; &amp;#99999999999; &amp;#x110000;");
  // The tab and 0x10FFFF are valid characters at the edges of what XML permits, and leading zeros
  // do not make a reference invalid.
  EXPECT_EQ(escaped("&#9; &#x10FFFF; &#x00041;"), "&#9; &#x10FFFF; &#x00041;");
}

/// Keeps what is written.
class TextSink final : public Sink {
 public:
  Result<> write(Bytes data) override {
    text.append(reinterpret_cast<const char*>(data.data()), data.size());
    return {};
  }
  // An error from the writing is passed on, so a chart that broke off does not count as stored.
  Result<Stored> finish(Result<> writing) override {
    if (!writing) return writing.error();
    return Stored{};
  }
  std::string text;
};

/// A block header with the given rows and points, and the values behind it.
std::vector<std::uint8_t> block(std::uint32_t rows,
                                std::initializer_list<std::pair<ParId, std::uint8_t>> points,
                                std::initializer_list<std::uint32_t> values) {
  // The header takes 60 bytes: five values of four bytes, then the entries of the points. What the
  // points leave unused stays zero, and each value behind the header adds four bytes.
  std::vector<std::uint8_t> data(60 + 4 * values.size());
  ByteWriter writer{data};
  writer.le(rows).le(0.001F).le(0.0F).le(std::uint32_t{1000}).le(std::uint32_t{0});
  for (const auto& [par_id, type] : points) {
    writer.le(to_underlying(par_id)).le(type).le(std::uint8_t{0});
  }
  // Skips the unused point entries, so the values start at the same place for any number of points
  // that fits.
  writer.seek(60);
  for (const std::uint32_t value : values) writer.le(value);
  return data;
}

// Text behind the last CR LF is dropped, so a row without its line end would be missing from the
// count.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    result.push_back(text.substr(start, end - start));
  }
  return result;
}

TEST(TextCharts, ShowSmallValuesFromTheirLowBytesAndStopAtTheUploadedLength) {
  // The header claims 1000 rows, the drive sent two.
  const auto first = block(1000, {{ParId{1}, 3}, {ParId{2}, 5}}, {0xFFFF'FFFB, 0x1FF, 7, 0x102});
  const Bytes blocks[] = {first};
  const std::string_view names[] = {"Ax1"};
  TraceStorage storage{.format = DatObjFormat::CommaSeparated};
  TextSink sink;
  ASSERT_TRUE(
      write_text_chart(sink, storage, {blocks, names, 0}, {.year = 2026, .month = 3, .day = 1}));
  const auto text = lines(sink.text);
  // Two head lines and two rows: four values for two points make two rows, whatever the header
  // claims.
  ASSERT_EQ(text.size(), 4U);
  EXPECT_THAT(text[0], HasSubstr("TITLE=\"Ax1: ParID=1, 03/01/26, 00:00:00\""));
  EXPECT_THAT(text[0], HasSubstr(" ROWS=2 COLS=2 "));
  // The values lie row by row. 0xFFFFFFFB reads as -5, and of 0x1FF only the low byte 0xFF counts,
  // which gives 255. In the next row 0x102 gives 2.
  EXPECT_EQ(text[2], "0.000000,-5.0,0.000000,255.0,");
  EXPECT_EQ(text[3], "0.001000,7.0,0.001000,2.0,");
}

TEST(TextCharts, AShorterBlockLeavesBlanksAndABlockWithoutItsHeaderHasNone) {
  const auto longer = block(3, {{ParId{1}, 8}}, {0, 0, 0});
  const auto shorter = block(1, {{ParId{2}, 4}}, {9});
  // With 30 bytes this is shorter than the header of 60, so nothing in it may be read as rows or
  // points.
  const std::vector<std::uint8_t> cut(30, 0xFF);
  const Bytes blocks[] = {longer, shorter, cut};
  const std::string_view names[] = {"A", "B", "C"};
  TraceStorage storage{.format = DatObjFormat::TabSeparated};
  TextSink sink;
  ASSERT_TRUE(
      write_text_chart(sink, storage, {blocks, names, 0}, {.year = 2026, .month = 3, .day = 1}));
  const auto text = lines(sink.text);
  // The longest block sets the number of rows: two head lines and three rows. The shorter block
  // has one value, so its time and value are blank from the second row on.
  ASSERT_EQ(text.size(), 5U);
  EXPECT_EQ(text[2], "0.000000 \t 0.0000000000000000 \t0.000000 \t 9.0 ");
  EXPECT_EQ(text[3], "0.001000 \t 0.0000000000000000 \t       \t       ");
}

}  // namespace
}  // namespace kvx10::nc
