/*
 * Downloads parameter sequences and checks the bytes that reach the drive, or that none do when an
 * entry or the request is wrong. A test fills the entries, request() describes them in a
 * DatBlockUser, and submit() runs the download to its end.
 */
#include "../network_bench.hpp"

namespace kvx10::test {
namespace {

using host::Buffer;

constexpr ParId drive_block_par_id{5000};  // Beyond 2047: it gets four data bytes at most.

/// A parameter sequence handed over in entries of format 2.
struct ParameterSequence : NetworkTest {
  std::vector<ParListValueEntry> entries;

  // The request points into the entries without copying them, so they must stay unchanged until
  // the download has ended.
  DatBlockUser request(std::uint16_t index = 3) {
    return {.length = static_cast<std::uint32_t>(entries.size() * sizeof(ParListValueEntry)),
            .data = entries.data(),
            .index = index,
            .format = to_underlying(ParListFormat::Value)};
  }

  Buffer first_frame() { return drive().writes_of(ParId::SequenceIndexAndData).at(0).data; }
};

TEST_F(ParameterSequence, ALongValueOfADriveParameterTakesASecondRecord) {
  entries = {{ParId::UserInteger1, {7}},
             {ParId::StartHoming, {1, 2, 3, 4, 5, 6}},
             {drive_block_par_id, {1, 2, 3, 4, 5, 6}}};
  start();
  DatBlockUser sequence = request();
  ASSERT_TRUE(submit(ax1, actions::download_sequence, sequence));
  // Three entries become four records of 6 bytes, a 2-byte ID and 4 data bytes each.
  EXPECT_EQ(sequence.transferred, 4 * 6U);

  // The frame begins with the index in two bytes, the length in four and six zero bytes; the
  // records follow. Parameter 167 has six bytes, so bytes 5 and 6 go into a second record with ID
  // 0, filled up with zeros. Parameter 5000 lies beyond 2047 and its last two bytes are dropped.
  const Buffer frame = first_frame();
  ByteReader header{frame};
  EXPECT_EQ(header.le<std::uint16_t>(), 3);
  EXPECT_EQ(header.le<std::uint32_t>(), 4 * 6U);
  EXPECT_THAT(header.take(6), testing::Each(0));
  EXPECT_THAT(header.take(4 * 6), ElementsAre(0x48, 0x02, 7, 0, 0, 0,    // 584
                                              0xA7, 0x00, 1, 2, 3, 4,    // 167
                                              0x00, 0x00, 5, 6, 0, 0,    // its last two bytes
                                              0x88, 0x13, 1, 2, 3, 4));  // 5000
  // These 24 bytes travel in the frame itself, so no segments are needed.
  EXPECT_THAT(drive().writes_of(ParId::WriteSegment), IsEmpty());
}

TEST_F(ParameterSequence, ABadEntryNamesItsPlaceAndNothingIsSent) {
  using enum ErrorCode;
  constexpr ParListValueEntry good{ParId::UserInteger2, {1}};
  constexpr ParId reserved{0x8010};
  // An entry that is wrong in itself is named by its place counted from 1, here 2. The errors of
  // the format, the data address and the index have 0 as info.
  const struct {
    std::vector<ParListValueEntry> entries;
    std::uint16_t format;
    std::uint16_t index;
    ErrorRecord error;
  } cases[] = {
      {{good, {reserved, {}}}, 2, 3, {reserved, ParIdReserved, 2}},
      {{good}, 4, 3, {ParId::UserInteger2, SequenceFormatInvalid, 0}},
      {{{ParId::UserInteger1, {}}}, 0, 3, {ParId::UserInteger1, SequenceDataAddressZero, 0}},
      {{good}, 2, 0, {{}, BlockIndexZero, 0}},
  };
  start();
  for (const auto& each : cases) {
    SCOPED_TRACE(to_underlying(each.error.number));
    entries = each.entries;
    // The request is made after the entries are assigned, since the assignment can move them and
    // changes their number.
    DatBlockUser sequence = request(each.index);
    sequence.format = each.format;
    drive().requests.clear();
    EXPECT_FALSE(submit(ax1, actions::download_sequence, sequence));
    EXPECT_THAT(take_errors(ax1), ElementsAre(each.error));
    EXPECT_THAT(drive().writes_of(ParId::SequenceIndexAndData), IsEmpty());
  }
}

}  // namespace
}  // namespace kvx10::test
