/*
 * Checks the conversion of parameter values between text and little-endian bytes, and the
 * splitting of a data block into segments. The parameter ID decides type, width and number of
 * values, so the same text can give different bytes. Errors come back as records that name the
 * parameter, and a block's last segment goes out under an ID of its own.
 */
#include "core/parameters/par_data.hpp"

#include <vector>

#include <gmock/gmock.h>

#include <kvx10/date_time.hpp>
#include <kvx10/dfb.hpp>

#include "core/parameters/segmenter.hpp"

namespace kvx10::nc {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pair;

TEST(ParData, TextsAndValuesConvertBothWays) {
  // Each row gives the text to write, the bytes it makes and the text read back. The last can
  // differ: "-5" in the one-byte ControllerMode is 0xFB and reads as 251, while the two-byte
  // VarShort0 keeps its sign.
  const struct {
    ParId par_id;
    std::string_view written;
    std::vector<std::uint8_t> value;
    std::string_view read;
  } cases[] = {
      {ParId::ControllerCommand, "0x1F", {31, 0}, "31"},
      {ParId::ControllerMode, "-5", {0xFB}, "251"},
      {dfb_par_id(DfbPar::VarShort0, 12), "-5", {0xFB, 0xFF}, "-5"},
      {ParId::UserInteger1, "-2147483648", {0, 0, 0, 0x80}, "-2147483648"},
      {ParId::UserReal1, "0.1", {0xCD, 0xCC, 0xCC, 0x3D}, "0.1"},
      {ParId::UserReal1, "1e30", {0xCA, 0xF2, 0x49, 0x71}, "1e+30"},
      {ParId::Override, "10000,500", {0x10, 0x27, 0xF4, 0x01}, "10000 500"},
      {ParId::StartHoming, "-1 2 0x10", {0xFF, 0xFF, 0xFF, 0xFF, 2, 16}, "-1 2 16"},
      {ParId::WriteSegment, "abc", {'a', 'b', 'c', 0, 0, 0}, "abc"},
      {ParId::AbortBlockRead, "ignored", {}, ""},
  };
  for (const auto& [par_id, written, value, read] : cases) {
    SCOPED_TRACE(written);
    const auto data = convert_text_to_wr_dat(par_id, written);
    ASSERT_TRUE(data);
    EXPECT_THAT(value, ElementsAreArray(data->bytes()));
    // Reads from the table's bytes and not from the converted ones, so the two directions are
    // checked independently.
    EXPECT_EQ(convert_rd_dat_to_text(par_id, value)->text(), read);
  }
}

TEST(ParData, ConversionErrorsCarryTheParId) {
  constexpr ParId undescribed{1999};
  for (const auto& [par_id, text] : {std::pair{ParId::UserInteger1, "x1"},
                                     {ParId::UserReal1, ""},
                                     {ParId::Override, "100"},
                                     {ParId::ModuleDate, "2009"}}) {
    EXPECT_EQ(convert_text_to_wr_dat(par_id, text).error(),
              error_of(ErrorCode::TextNotConvertible, 0, par_id));
  }
  const ErrorRecord unknown = error_of(ErrorCode::ServiceParIdInvalid, 0, undescribed);
  EXPECT_EQ(convert_text_to_wr_dat(undescribed, "1").error(), unknown);
  EXPECT_EQ(convert_rd_dat_to_text(undescribed, {}).error(), unknown);
  // The two lookups have no error to return: an unknown ID gives type 0xFFFF and a length of 6.
  EXPECT_EQ(info_par_dat(undescribed).type, 0xFFFF);
  EXPECT_EQ(len_par_dat(undescribed), 6U);
}

TEST(ParData, ADateReadsAsText) {
  const auto packed = DateTimeT5::pack({2009, 7, 15, 13, 45, 30, 50});
  EXPECT_EQ(convert_rd_dat_to_text(ParId::ModuleDate, packed.bytes)->text(),
            "2009/07/15,13:45:30.50");
}

TEST(ParData, ALongValueOnlyReportsItsLength) {
  // The length is that of the parameter, 20, and not that of the four characters given. Null
  // pointers and empty data are accepted where only the length is asked for.
  EXPECT_EQ(convert_text_to_wr_dat(ParId::OrderText, "text")->length, 20U);
  EXPECT_EQ(convert_rd_dat_to_text(ParId::OrderText, {})->value_length, 20U);
  EXPECT_EQ(copy_service_par_dat(ParId::OrderText, nullptr, nullptr), 20U);
}

// Takes the block by value, so advancing uses up a copy. done() is asked first, so a block without
// segments gives an empty list.
std::vector<std::pair<ParId, std::size_t>> segments_of(BlockSegmenter block) {
  std::vector<std::pair<ParId, std::size_t>> segments;
  for (; !block.done(); block.advance()) segments.emplace_back(block.par_id(), block.length());
  return segments;
}

TEST(BlockSegmenter, TheLastSegmentHasItsOwnParId) {
  using enum ParId;
  EXPECT_THAT(segments_of(BlockSegmenter::for_write(252)),
              ElementsAre(Pair(WriteLastSegment, 252)));
  // 252 bytes still fit into one segment, and one byte more makes a second, which then carries the
  // last ID.
  EXPECT_THAT(segments_of(BlockSegmenter::for_write(253)),
              ElementsAre(Pair(WriteSegment, 252), Pair(WriteLastSegment, 1)));
  EXPECT_THAT(segments_of(BlockSegmenter::for_read(7, cyclic_segment_size)),
              ElementsAre(Pair(ReadSegment, 6), Pair(ReadLastSegment, 1)));
  // Reading zero bytes still takes one last segment of length 0, while a default-constructed block
  // has none at all.
  EXPECT_THAT(segments_of(BlockSegmenter::for_read(0)), ElementsAre(Pair(ReadLastSegment, 0)));
  EXPECT_THAT(segments_of({}), ElementsAre());
}

}  // namespace
}  // namespace kvx10::nc
