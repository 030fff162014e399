/*
 * Checks how queued errors and warnings are read back and what happens when the queue is full.
 * Reading `ErrorRecord` removes the oldest entry, and the status bits follow what remains.
 */
#include <gmock/gmock.h>

#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

TEST(ErrorFifo, AnswersTheOldestEntryAndShowsWhatIsStillPending) {
  DriveBench drive;
  drive.set(ParId::TriggerError, 1);
  drive.set(ParId::TriggerError, 0);
  EXPECT_TRUE(drive.has(StatusBit::Error) && drive.has(StatusBit::Warning));
  EXPECT_EQ(drive.read(ParId::ErrorAvailable), 0x10000);

  const auto next = [&] { return drive.request(RequestKind::Read, ParId::ErrorRecord).data; };
  EXPECT_EQ(next(), (Block{0xAF, 0x0F, 1, 0, 0, 0}));
  EXPECT_TRUE(!drive.has(StatusBit::Error) && drive.has(StatusBit::Warning));
  // The code comes first, low byte first: A5 8C is 0x8CA5, or 36005, the number the next test
  // reads.
  EXPECT_EQ(next(), (Block{0xA5, 0x8C, 0, 0, 0, 0}));
  EXPECT_FALSE(drive.has(StatusBit::Warning));
  EXPECT_EQ(next(), Block(6));
}

// Fifteen warnings survive. The sixteenth entry turns into the overflow error and the seventeenth
// is lost; after reading, there is room again.
TEST(ErrorFifo, TheEntryThatFillsItBecomesAnErrorEvenIfItWasAWarning) {
  DriveBench drive;
  for (int i = 1; i <= 17; ++i) gdv::enter_error(drive.state(), {ErrorCode::WarningByCommand, i});
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(drive.read(ParId::ErrorRecord), 36005);
  EXPECT_TRUE(drive.has(StatusBit::Error) && !drive.has(StatusBit::Warning));

  gdv::enter_error(drive.state(), ErrorCode::ErrorByCommand);
  EXPECT_THAT(drive.take_errors(),
              testing::ElementsAre(DriveError(ErrorCode::DriveErrorFifoOverflow, 16),
                                   ErrorCode::ErrorByCommand));
}

}  // namespace
}  // namespace kvx10::test
