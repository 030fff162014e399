/*
 * Runs parameter traces on two axes through MC_QX_ParTrace and decodes what they leave behind. A
 * typical test makes both axes ready, triggers a block from par_trace(), moves Ax1 so that the
 * recording begins, and awaits the outcome. The result is either a data module, which blocks_of()
 * takes apart, or a text file, which goes through lines_of() and fields_of(). The other tests
 * stop, refuse or misconfigure a trace, where the cause stands in the block's ErrorRecord and
 * ErrorID often only points to it.
 */
#include <filesystem>
#include <string>

#include <kvx10/bytes.hpp>

#include "support/trace_rig.hpp"

namespace kvx10::test {
namespace {

struct ParTrace : TraceRig {
  /// The highest `State` seen in any cycle from now on.
  TraceState& watch_state() {
    // The status block stays enabled for the rest of the test, so each later cycle refreshes it.
    auto& status = add(MC_QX_ReadParTraceStatus, {.Enable = true});
    // The callback owns a share of this value, so the reference returned below stays good after
    // this method ends, for as long as the callback is kept.
    auto highest = std::make_shared<TraceState>(TraceState::Idle);
    each_cycle([&status, highest] {
      // Cycles without a valid status are left out. The maximum goes by the order of the
      // enumerators, in which Running ranks above Finished: a trace that has ended still shows
      // Running as its highest state.
      if (status.Valid) *highest = std::max(*highest, status.TraceStatus);
    });
    status_ = &status;
    return *highest;
  }

  // Null until watch_state() has run; tests that look at the current state must call that first.
  MC_QX_ReadParTraceStatus_typ* status_ = nullptr;
};

// The parts of a block that the tests look at. The first value is kept as raw 32 bits, and the
// reader decides on its type.
struct BlockHeader {
  std::uint32_t samples;
  float sampling_time;
  std::uint32_t first_value;
};

// Walks a binary recording: the header's length stands at byte 18 and the number of blocks at byte
// 24, and the blocks follow the header without gaps. Each block must hold at least one sample,
// since its first value is read unconditionally.
std::vector<BlockHeader> blocks_of(Bytes data) {
  ByteReader reader{data};
  reader.skip(18);
  const auto header_length = reader.le<std::uint16_t>();
  reader.seek(24);
  const auto count = reader.le<std::uint32_t>();
  std::vector<BlockHeader> blocks;
  std::size_t offset = header_length;
  for (std::uint32_t i = 0; i < count; ++i) {
    ByteReader block{data.subspan(offset)};
    BlockHeader header{block.le<std::uint32_t>(), block.le<float>(), 0};
    block.seek(60);
    header.first_value = block.le<std::uint32_t>();
    blocks.push_back(header);
    // A block is 60 bytes of header and four bytes per sample. With 100 samples that is 460, so
    // after a header of 144 bytes the blocks begin at 144 and 604 and the data ends at 1064.
    offset += 60 + std::size_t{header.samples} * 4;
  }
  return blocks;
}

TEST_F(ParTrace, StartAndSaveRecordsBothDrivesIntoADataModule) {
  make_both_ready();
  // Bound by reference on purpose: the callback goes on raising the value while the trace runs.
  const TraceState& highest = watch_state();
  auto& trace = par_trace(ParTraceCommand::StartAndSave, target("trc1"));
  trigger(trace);
  move_ax1(100);
  ASSERT_EQ(await(trace, 10s), Outcome::done()) << to_underlying(trace.ErrorRecord.Number);
  EXPECT_EQ(highest, TraceState::Running);
  // Gives the status block a further cycle to show the state that follows Done.
  run_cycles();
  EXPECT_EQ(status_->TraceStatus, TraceState::Finished);

  const auto module = plc().module("trc1");
  ASSERT_TRUE(module);
  EXPECT_EQ(module->descriptor().type, NcModuleType::ParameterTraceData);
  const Bytes data = module->data();
  EXPECT_EQ(text_of(data.first(16)), "MTrcBinDat01");
  // The header is 48 bytes plus one 48-byte name for each block: 48 + 2 * 48 = 144. The names are
  // at 48 and 96, in the order of the blocks.
  EXPECT_EQ(load_le<std::uint16_t>(data, 18), 144);
  EXPECT_EQ(text_of(data.subspan(48, 48)), "Ax2");
  EXPECT_EQ(text_of(data.subspan(96, 48)), "Ax1");
  const auto blocks = blocks_of(data);
  ASSERT_EQ(blocks.size(), 2U);
  EXPECT_EQ(data.size(), 144U + 2 * 460);
  for (const BlockHeader& block : blocks) EXPECT_EQ(block.samples, 100U);
  // Block 1 belongs to Ax1, the axis that moves. Its first sample is already above 500, so the
  // recording began during the move and not at the start command.
  EXPECT_GT(static_cast<std::int32_t>(blocks[1].first_value), 500);
}

}  // namespace
}  // namespace kvx10::test

namespace kvx10::test {
namespace {

// Returns only lines that end in CR LF; anything behind the last one is dropped. A line count
// therefore also checks the line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Returns only fields that a separator follows, so "a,b," gives two fields and "a,b" gives one.
// Bear this in mind when reading the expected counts.
std::vector<std::string> fields_of(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1) {
    fields.push_back(line.substr(start, end - start));
  }
  return fields;
}

TEST_F(ParTrace, ATextChartHasAColumnPairForEachPointAndItsTimeZeroAtTheTrigger) {
  make_both_ready();
  auto& trace = par_trace(ParTraceCommand::StartAndSave,
                          target("trc1", DatObjType::File, DatObjFormat::CommaSeparated));
  trigger(trace);
  move_ax1(100);
  ASSERT_EQ(await(trace, 10s), Outcome::done()) << to_underlying(trace.ErrorRecord.Number);

  const auto lines = lines_of(folder.read("trc1.csv"));
  // Two title lines, one for each point, and 100 rows.
  ASSERT_EQ(lines.size(), 102U);
  EXPECT_TRUE(lines[0].starts_with("% TYPE=CHART-DATA-ASCII V=2.0 TITLE=\"Ax2: ParID=113, "));
  EXPECT_TRUE(lines[1].starts_with("% TYPE=CHART-DATA-ASCII V=2.0 TITLE=\"Ax1: ParID=113, "));
  EXPECT_NE(lines[1].find(" ROWS=100 COLS=2 COLSEP=\"COMMA\" ,"), std::string::npos);
  // Columns come in pairs of time and value, Ax2 first. Fields 2 and 3 are thus those of Ax1,
  // whose time is exactly zero at the trigger, while the time of Ax2 may lie a little beside it.
  const auto first = fields_of(lines[2], ',');
  ASSERT_EQ(first.size(), 4U);
  EXPECT_EQ(first[2], "0.000000");
  EXPECT_GT(std::stod(first[3]), 500);
  EXPECT_LE(std::stod(first[0]), 0.003);
  EXPECT_EQ(fields_of(lines[101], ',').size(), 4U);
}

TEST_F(ParTrace, ATriggerDriveWithoutPointsWritesOnlyTheOtherBlocks) {
  make_both_ready();
  auto& trace = par_trace(ParTraceCommand::StartAndSave, target("trc3"));
  // Takes out the point of Ax1 but leaves the trigger as it was, so Ax1 still starts a recording
  // in which it has no block. The header shrinks to 48 + 48 = 96 bytes.
  trace.Parameters.Configuration.Configuration.Channel[0] = {};
  trigger(trace);
  move_ax1(100);
  ASSERT_EQ(await(trace, 10s), Outcome::done()) << to_underlying(trace.ErrorRecord.Number);
  const Bytes data = plc().module("trc3")->data();
  EXPECT_EQ(load_le<std::uint16_t>(data, 18), 96);
  EXPECT_EQ(text_of(data.subspan(48, 48)), "Ax2");
  ASSERT_EQ(blocks_of(data).size(), 1U);
  EXPECT_EQ(blocks_of(data)[0].samples, 100U);
}

TEST_F(ParTrace, ATabSeparatedChartIsWrittenToo) {
  make_both_ready();
  auto& trace = par_trace(ParTraceCommand::StartAndSave,
                          target("trc2", DatObjType::File, DatObjFormat::TabSeparated));
  trigger(trace);
  move_ax1(100);
  ASSERT_EQ(await(trace, 10s), Outcome::done());
  const auto lines = lines_of(folder.read("trc2.txt"));
  ASSERT_EQ(lines.size(), 102U);
  EXPECT_EQ(lines[0].find("COLSEP"), std::string::npos);
  // Three fields here are the same four columns as in the comma format: these rows have no
  // separator behind the last value, and fields_of() leaves that value out.
  EXPECT_EQ(fields_of(lines[2], '\t').size(), 3U);
}

TEST_F(ParTrace, AStopEndsALongTraceSoonAndFreesTheDrivesForTheNext) {
  make_both_ready();
  const TraceState& highest = watch_state();
  auto& start = par_trace(ParTraceCommand::Start, {});
  start.Parameters.Configuration.Configuration.TracingTime = 10;
  // Without a trigger event the recording begins by itself, so no move is needed.
  start.Parameters.Configuration.Configuration.Trigger.Event = TraceEvent::Off;
  // The start is through once the drives report that they record.
  EXPECT_EQ(execute(start), Outcome::done());
  EXPECT_TRUE(is_recording(status_->TraceStatus));
  EXPECT_EQ(highest, TraceState::Running);
  run_for(1s);

  auto& stop = par_trace(ParTraceCommand::Stop, {});
  // The limit of 600 ms is the point of the test: the stop must not wait until the long tracing
  // time is over.
  EXPECT_EQ(await(trigger(stop), 600ms), Outcome::done());
  EXPECT_FALSE(is_recording(status_->TraceStatus));

  // A new start that gets as far as recording shows that the stop has released both drives.
  auto& again = par_trace(ParTraceCommand::Start, {});
  again.Parameters.Configuration.Configuration.Trigger.Event = TraceEvent::Off;
  trigger(again);
  run_for(200ms);
  EXPECT_TRUE(is_recording(status_->TraceStatus));
  EXPECT_EQ(await(again), Outcome::done());
}

TEST_F(ParTrace, AStopOfATraceThatWasToBeSavedEndsItsSaveAndFreesTheLock) {
  make_both_ready();
  auto& trace = par_trace(ParTraceCommand::StartAndSave, target("trc1"));
  // The axis is never moved here, so the trace is still on when the stop comes and the save that
  // was to follow has nothing to write.
  trace.Parameters.Configuration.Configuration.TracingTime = 10;
  trigger(trace);
  run_for(1s);
  EXPECT_EQ(execute(MC_QX_ParTrace, {.Command = ParTraceCommand::Stop}), Outcome::done());
  EXPECT_EQ(await(trace), Outcome::failed(ErrorCode::SeeErrorRecord));
  EXPECT_EQ(trace.ErrorRecord.Number, ErrorCode::TraceNoData);
  EXPECT_FALSE(plc().module("trc1"));

  // A save under the same target now goes through, which it could not if the ended block still
  // held the lock.
  auto& save = par_trace(ParTraceCommand::Save, target("trc1"));
  EXPECT_EQ(execute(save), Outcome::done());
  EXPECT_TRUE(plc().module("trc1"));
}

TEST_F(ParTrace, ASaveWhileTheTraceRunsIsRefusedAndTheTraceGoesOn) {
  make_both_ready();
  watch_state();
  auto& trace = par_trace(ParTraceCommand::Start, {});
  trigger(trace);
  run_cycles(20);
  auto& save = par_trace(ParTraceCommand::Save, target("trc1"));
  EXPECT_EQ(execute(save), Outcome::failed(ErrorCode::SeeErrorRecord));
  EXPECT_EQ(save.ErrorRecord.Number, ErrorCode::TraceActive);
  move_ax1(100);
  EXPECT_EQ(await(trace), Outcome::done());
  // Done of a start only means that the drives record, not that they have finished. The save has
  // to wait for the state itself.
  EXPECT_TRUE(run_until([&] { return status_->TraceStatus == TraceState::Finished; }));
  EXPECT_EQ(execute(save), Outcome::done());
}

TEST_F(ParTrace, AStartWhileATraceRunsCannotBeExecuted) {
  make_both_ready();
  auto& trace = par_trace(ParTraceCommand::Start, {});
  trigger(trace);
  run_cycles(5);
  EXPECT_EQ(execute(MC_QX_ParTrace, {.Command = ParTraceCommand::Start}),
            Outcome::failed(ErrorCode::CommandNotPossibleNow));
  // The first trace is still on, yet the unknown command gets InvalidInput and not
  // CommandNotPossibleNow: the input is judged before the state.
  EXPECT_EQ(execute(MC_QX_ParTrace, {.Command = ParTraceCommand{262}}),
            Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(ParTrace, AStartWithoutTestDataPointsFailsWithTheManagersRecord) {
  make_both_ready();
  auto& trace = par_trace(ParTraceCommand::Start, {});
  trace.Parameters.Configuration.Configuration.Channel = {};
  // Two levels of error: the block itself says InvalidInput, and the record names the actual
  // fault.
  EXPECT_EQ(execute(trace), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(trace.ErrorRecord.Number, ErrorCode::TraceNoTestPoint);
}

TEST_F(ParTrace, ABadConfigurationFailsWithTheRecordOfItsFirstFault) {
  make_both_ready();
  KVX10AXIS_typ stranger{};
  // One configuration and its expected record, where info is the index of the channel at fault.
  struct Case {
    std::size_t points_on_ax1;
    KVX10AXIS_typ* extra;
    ErrorCode error;
    std::uint32_t info;
  };
  const Case cases[] = {
      {11, nullptr, ErrorCode::TraceTooManyTestPoints, 10},
      {10, nullptr, ErrorCode::None, 0},
      {1, &stranger, ErrorCode::TracePointObjectInvalid, 20},
  };
  for (const Case& c : cases) {
    auto& trace = par_trace(ParTraceCommand::Start, {});
    auto& config = trace.Parameters.Configuration.Configuration;
    config.Trigger.Event = TraceEvent::Off;
    // The rig's own points have to go first, or they would count along with those of the case.
    config.Channel = {};
    for (std::size_t i = 0; i < c.points_on_ax1; ++i)
      config.Channel[i] = {&ax1, ParId::SetPosition};
    if (c.extra != nullptr) config.Channel[20] = {c.extra, ParId::None};
    const Outcome outcome = execute(trace);
    if (c.error == ErrorCode::None) {
      EXPECT_EQ(outcome, Outcome::done());
      // The accepted case leaves a trace running, which would stand in the way of the start in the
      // next round.
      EXPECT_EQ(execute(MC_QX_ParTrace, {.Command = ParTraceCommand::Stop}), Outcome::done());
      continue;
    }
    EXPECT_EQ(outcome, Outcome::failed(ErrorCode::InvalidInput));
    EXPECT_EQ(trace.ErrorRecord.Number, c.error);
    EXPECT_EQ(trace.ErrorRecord.Info, c.info);
  }
}

TEST_F(ParTrace, ARecordingNamedOutsideTheDeviceFailsWithAFileError) {
  make_both_ready();
  for (const DatObjFormat format : {DatObjFormat::Binary, DatObjFormat::CommaSeparated}) {
    auto& trace =
        par_trace(ParTraceCommand::StartAndSave, target("../x", DatObjType::File, format));
    trigger(trace);
    // After the first round Ax1 stands at 100, so the second has to go back to 0 to move at all
    // and set off the trigger.
    move_ax1(format == DatObjFormat::Binary ? 100 : 0);
    EXPECT_EQ(await(trace), Outcome::failed(ErrorCode::SeeErrorRecord));
    EXPECT_GE(to_underlying(trace.ErrorRecord.Number), 32401);
    EXPECT_LE(to_underlying(trace.ErrorRecord.Number), 32416);
  }
  // The error alone would not show that nothing was written, so the folder above is searched for
  // both file names.
  const auto parent = std::filesystem::path{folder.path()}.parent_path();
  EXPECT_FALSE(std::filesystem::exists(parent / "x.bin"));
  EXPECT_FALSE(std::filesystem::exists(parent / "x.csv"));
}

}  // namespace
}  // namespace kvx10::test
