// Parameter sequences, and the transfer of data blocks by their example.

#include <gmock/gmock.h>

#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Packs each record into six bytes, a two-byte ID followed by a four-byte value, both
// little-endian. The block is sized before the writer fills it, so two records always make 12
// bytes.
Block sequence_of(const std::vector<std::pair<ParId, std::int32_t>>& records) {
  Block bytes(records.size() * 6);
  ByteWriter writer{bytes};
  for (const auto& [id, value] : records) writer.le(id).le(value);
  return bytes;
}

// The values 1 to `length` all go to one parameter, so its current value tells which record was
// executed last. Each record adds six bytes: 100 of them make 600.
Block counting_sequence(int length) {
  std::vector<std::pair<ParId, std::int32_t>> records;
  for (int value = 1; value <= length; ++value) records.emplace_back(ParId::UserInteger1, value);
  return sequence_of(records);
}

class Sequence : public testing::Test {
 protected:
  // The index travels as the value that precedes the data in the list. `1.0 * index` makes it a
  // double, because braces refuse to narrow an int variable.
  void store(int index, const Block& sequence) {
    EXPECT_EQ(
        drive.download(ParId::SequenceIndexAndData, sequence, Channel::Mailbox, {1.0 * index}), ok);
  }

  DriveBench drive;
};

TEST_F(Sequence, TravelsUnchangedOverBothChannels) {
  for (const Channel down : {Channel::Service, Channel::Mailbox}) {
    // The lengths surround multiples of the six bytes that a segment carries: 6 fills one segment
    // and 7 needs a second. Many are no multiple of a whole record, so a transfer must not depend
    // on valid records.
    for (const std::size_t length : {1, 6, 7, 240, 241, 252, 253, 500, 600}) {
      Block sequence = counting_sequence(100);
      sequence.resize(length);
      EXPECT_EQ(drive.download(ParId::SequenceData, sequence, down), ok);
      EXPECT_EQ(drive.upload(ParId::SequenceData, Channel::Service), sequence);

      // Without a changed byte, the second upload would also pass if the drive still returned the
      // first block.
      sequence.back() ^= 0xFF;
      EXPECT_EQ(drive.download(ParId::SequenceIndexAndData, sequence, down, {3}), ok);
      EXPECT_EQ(drive.upload(ParId::SequenceData, Channel::Mailbox), sequence);
    }
  }
  // The index sent in the list stays selected, which is why the plain uploads above found the data
  // stored under 3.
  EXPECT_EQ(drive.read(ParId::SequenceIndex), 3);
}

// Two bytes fit into a single segment, so the first one read is already the last. Reading
// `SequenceData` opens the upload and has to come first.
TEST_F(Sequence, TheLastServiceSegmentIsPaddedWithZeros) {
  store(1, {1, 2});
  EXPECT_EQ(drive.try_read(ParId::SequenceData), ok);
  EXPECT_EQ(drive.request(RequestKind::Read, ParId::ReadLastSegment).data,
            (Block{1, 2, 0, 0, 0, 0}));
}

// Writing `SequenceData` announces the size in bytes and opens the download. Twelve bytes need one
// `WriteSegment` and then one `WriteLastSegment`; a segment of the wrong kind is refused and
// closes the download. A second announcement is refused too, but leaves the first one open.
TEST_F(Sequence, ADownloadEndsAtTheFirstSegmentOutOfOrder) {
  EXPECT_EQ(drive.write(ParId::SequenceData, 0), ErrorCode::DriveOutOfMemory);
  EXPECT_EQ(drive.write(ParId::WriteSegment), ErrorCode::BlockWriteNotOpen);
  drive.set(ParId::SequenceData, 12);
  EXPECT_EQ(drive.write(ParId::SequenceData, 12), ErrorCode::BlockWriteAlreadyOpen);
  drive.set(ParId::WriteSegment);
  EXPECT_EQ(drive.write(ParId::WriteSegment), ErrorCode::WriteSegmentAlreadyLast);
  EXPECT_EQ(drive.write(ParId::WriteLastSegment), ErrorCode::BlockWriteNotOpen);

  drive.set(ParId::SequenceData, 100);
  drive.set(ParId::SequenceIndexAndData, 0, 12);  // A list replaces the open download.
  EXPECT_EQ(drive.write(ParId::WriteLastSegment), ErrorCode::WriteSegmentNotYetLast);
  // This succeeds only because the refused last segment has ended the download before it;
  // otherwise the answer would be `BlockWriteAlreadyOpen`.
  drive.set(ParId::SequenceData, 6);
  drive.set(ParId::AbortBlockWrite);
  EXPECT_EQ(drive.write(ParId::WriteLastSegment), ErrorCode::BlockWriteNotOpen);
  // None of the downloads was completed, so there is still no sequence to upload.
  EXPECT_EQ(drive.try_read(ParId::SequenceData), ErrorCode::UploadNotAvailable);
}

TEST_F(Sequence, AnUploadEndsAtTheFirstSegmentOutOfOrder) {
  store(1, counting_sequence(2));
  // Aborting is accepted even when no upload is open.
  drive.set(ParId::AbortBlockRead);
  EXPECT_EQ(drive.read(ParId::SequenceData), 12);
  EXPECT_EQ(drive.try_read(ParId::DiagnosisData), ErrorCode::BlockReadAlreadyOpen);
  EXPECT_EQ(drive.try_read(ParId::ReadLastSegment), ErrorCode::ReadSegmentNotYetLast);
  // Opens at once, since the wrong segment ended the first upload. Four bytes fit into one
  // segment, so the `ReadSegment` that follows is wrong as well.
  EXPECT_EQ(drive.read(ParId::DiagnosisData), 4);
  EXPECT_EQ(drive.try_read(ParId::ReadSegment), ErrorCode::ReadSegmentAlreadyLast);
  EXPECT_EQ(drive.try_read(ParId::ReadLastSegment), ErrorCode::BlockReadNotOpen);
}

TEST_F(Sequence, ReplacingItEndsItsUploadAndFreesItsMemory) {
  store(1, counting_sequence(1000));
  EXPECT_EQ(drive.try_read(ParId::SequenceData), ok);
  const auto allocations = drive.services.allocations.size();
  // Each sequence takes 6000 bytes. If the replaced blocks were kept, ten rounds would need 60000
  // bytes more, while the number of allocations must stay the same.
  for (int i = 0; i < 10; ++i) store(1, counting_sequence(1000));
  EXPECT_EQ(drive.try_read(ParId::ReadSegment), ErrorCode::BlockReadNotOpen);
  EXPECT_EQ(drive.services.allocations.size(), allocations);
}

// The first record is executed in the cycle of the start command, so the value is 1 before the
// loop runs any cycle. After 99 more it is 100, and the done bit appears together with that last
// record.
TEST_F(Sequence, WritesOneRecordInEachCycle) {
  store(10, counting_sequence(100));
  drive.set(ParId::StartSequence, 10);
  for (int cycle = 1; cycle < 100; ++cycle, drive.run()) {
    ASSERT_EQ(drive.peek(ParId::UserInteger1), cycle);
    ASSERT_FALSE(drive.has(StatusBit::SequenceDone));
  }
  EXPECT_EQ(drive.peek(ParId::UserInteger1), 100);
  EXPECT_TRUE(drive.has(StatusBit::SequenceDone));
}

// `StartHoming` takes more data than the four bytes of one record, so the record with
// `ParId::None` supplies the rest. Both together count as one step: position and mode are there at
// once, and one further cycle ends the sequence.
TEST_F(Sequence, AContinuationRecordCompletesAList) {
  store(1,
        sequence_of({{ParId::StartHoming, 500}, {ParId::None, 0x0400}, {ParId::UserInteger1, 1}}));
  drive.set(ParId::VirtualStartSequence, 1);
  EXPECT_EQ(drive.peek(ParId::HomingPosition), 500);
  EXPECT_EQ(drive.peek(ParId::HomingModeBits), 4);
  drive.run();
  EXPECT_TRUE(drive.has(StatusBit::VirtualSequenceDone));
}

TEST_F(Sequence, ARefusedRecordAbortsIt) {
  store(1, sequence_of(
               {{ParId::UserInteger1, 1}, {ParId::MonitorIndex, 9}, {ParId::UserInteger1, 3}}));
  drive.set(ParId::VirtualStartSequence, 1);
  // Five cycles would be enough for all three records, so a value of 1 proves that the third was
  // dropped and not merely late.
  drive.run(5);
  EXPECT_THAT(drive.take_virtual_errors(),
              ElementsAre(DriveError(ErrorCode::SequenceAborted, 1),
                          DriveError(ErrorCode::UnsignedAboveMaximum, 3)));
  EXPECT_THAT(drive.take_errors(), IsEmpty());
  EXPECT_EQ(drive.peek(ParId::UserInteger1), 1);
  EXPECT_FALSE(drive.has(StatusBit::VirtualSequenceDone));
}

// The restart takes effect in the next cycle; within the same one it would go on for ever. The
// sequence therefore never ends, and can be neither started again nor replaced.
TEST_F(Sequence, OneThatStartsItselfRunsOncePerCycle) {
  store(1, sequence_of({{ParId::StartSequence, 1}}));
  drive.set(ParId::StartSequence, 1);
  drive.run(3);
  EXPECT_EQ(drive.write(ParId::StartSequence, 1), ErrorCode::SequenceStillActive);
  EXPECT_EQ(drive.download(ParId::SequenceData, counting_sequence(1)),
            ErrorCode::SequenceStillActive);
}

// The second part of the expected error is the limit that was violated, 1 or 10. An index within
// the limits but without data, such as 2, gets an error of its own.
TEST_F(Sequence, IndicesRunFromOneToTen) {
  for (const ParId id : {ParId::SequenceIndex, ParId::StartSequence}) {
    EXPECT_EQ(drive.write(id, 0), DriveError(ErrorCode::UnsignedBelowMinimum, 1));
    EXPECT_EQ(drive.write(id, 11), DriveError(ErrorCode::UnsignedAboveMaximum, 10));
  }
  EXPECT_EQ(drive.write(ParId::SequenceIndexAndData, 11, 6),
            DriveError(ErrorCode::UnsignedAboveMaximum, 10));
  EXPECT_EQ(drive.write(ParId::StartSequence, 2), ErrorCode::SequenceNotAvailable);
}

}  // namespace
}  // namespace kvx10::test
