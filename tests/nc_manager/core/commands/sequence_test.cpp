// A parameter sequence: the manager starts it, and follows it until the drive says it is through.

#include "nc_manager/network/network_bench.hpp"

namespace kvx10::test {
namespace {

// Both entries write the same parameter, 1000 first and then 2000. Reading back 2000 therefore
// shows that the second entry was carried out, and after the first.
struct ParameterSequence : NetworkTest {
  std::array<ParListValueEntry, 2> entries{};

  ParameterSequence() {
    machine.axes.clear();
    machine.add_axis("Ax1", ax1).on_software_drive(1);
    entries[0].par_id = entries[1].par_id = ParId::MaxPositiveSpeed;
    store_le(entries[0].value, 0, 1000.0F);
    store_le(entries[1].value, 0, 2000.0F);
  }

  // Download and start each report into a block of their own, but both name the same entries and
  // index 1, which ties the start to what was downloaded.
  DatBlockUser request() {
    return {.length = sizeof entries,
            .data = entries.data(),
            .index = 1,
            .format = to_underlying(ParListFormat::Value)};
  }

  /// Runs until the sequence has ended or failed.
  DatBlockUser run() {
    DatBlockUser download = request();
    EXPECT_TRUE(submit(ax1, actions::download_sequence, download));
    DatBlockUser start = request();
    begin(ax1, actions::start_sequence, start);
    // Waiting for either flag lets a refused sequence end the wait too, so callers must check
    // which of the two was set.
    EXPECT_TRUE(until([&] { return start.sequence_done || start.error; }));
    plc().run_cycles(2);
    return start;
  }
};

TEST_F(ParameterSequence, EndsWhenTheDriveShowsItDone) {
  start();
  const DatBlockUser started = run();
  EXPECT_TRUE(started.sequence_done);
  EXPECT_FALSE(started.error);
  EXPECT_EQ(read<float>(ax1, ParId::MaxPositiveSpeed), 2000.0F);
  EXPECT_THAT(take_errors(ax1), IsEmpty());

  // Its record can be used again.
  EXPECT_TRUE(run().sequence_done);
}

TEST_F(ParameterSequence, OneActionDownloadsItAndStartsItOnceTheDownloadHasEnded) {
  start();
  DatBlockUser both = request();
  begin(ax1, {Subject::ParameterSequence, Action::InitAndDownload}, both);
  // The one block serves both steps, and the wait is for the end of the sequence, not for the end
  // of the download.
  EXPECT_TRUE(until([&] { return both.sequence_done || both.error; }));
  EXPECT_TRUE(both.sequence_done);
  EXPECT_FALSE(both.error);
  EXPECT_EQ(read<float>(ax1, ParId::MaxPositiveSpeed), 2000.0F);
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

TEST_F(ParameterSequence, AnEntryThatTheDriveRefusesFailsIt) {
  start();
  // The download still succeeds with the negative speed, as run() expects. The refusal comes when
  // the drive carries out the entry, so it shows in the start block.
  store_le(entries[1].value, 0, -5.0F);
  const DatBlockUser started = run();
  EXPECT_TRUE(started.error);
  EXPECT_FALSE(started.sequence_done);
  const std::vector<ErrorCode> errors = take_error_numbers(ax1);
  ASSERT_FALSE(errors.empty());
  // Only the first record is fixed, so further ones may follow it.
  EXPECT_EQ(errors.front(), ErrorCode::SequenceAborted);

  // After the failure the same index can be downloaded and started again with a valid value.
  store_le(entries[1].value, 0, 2000.0F);
  EXPECT_TRUE(run().sequence_done);
}

}  // namespace
}  // namespace kvx10::test
