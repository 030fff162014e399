/*
 * Runs the trace inside the drive through the module part: it is configured, started, waited for
 * or stopped, and then uploaded. The upload fills two buffers in turn, and the reader returns each
 * one by setting its state to Free. The tests play that reader and compare the lengths with the
 * announced total.
 */
#include <numeric>

#include <kvx10/module_structure.hpp>

#include "../network_bench.hpp"

namespace kvx10::test {
namespace {

/// The drive's own trace, run through the module part of channel 1 as a trace block would.
struct DriveRecording : NetworkTest {
  // Asking again with the same request leads to the same structure, so settings made through one
  // call are there in the next.
  ModuleStructure& part() {
    return *allocate<ModuleStructure>(
        ncalloc_requests::object(InterfaceKind::Powerlink, 0, 1, NcObjectType::ModulePart, 1));
  }
  DriveTrace& trace() { return part().trace; }
  TraceUpload& upload() { return *trace().upload.get(); }

  /// Channels 0 and 2, for 100 ms of samples every cycle.
  void configure() {
    trace().par_ids[0] = ParId::ActualPosition;
    trace().par_ids[2] = ParId::SetPosition;
    trace().tracing_time = 0.1F;
    trace().sampling_time = 0.001F;
  }

  std::vector<std::uint32_t> written(ParId par_id) {
    std::vector<std::uint32_t> values;
    for (const auto& each : drive().writes_of(par_id))
      values.push_back(each.value<std::uint16_t>());
    return values;
  }

  /// Takes the buffers as the reader would, until the last one.
  std::vector<std::uint16_t> take_buffers() {
    // Looks at both buffers once per cycle and gives up after 200 cycles, so an upload that stalls
    // fails the test instead of hanging it.
    std::vector<std::uint16_t> lengths;
    for (std::size_t turn = 0; turn < 200; ++turn) {
      for (TraceBuffer& buffer : upload().buffers) {
        if (buffer.state == TraceBuffer::State::Free) continue;
        EXPECT_EQ(buffer.error, 0);
        lengths.push_back(buffer.length);
        // The state has to be read before it is set to Free, because that gives the buffer back
        // and wipes out the mark of the last one.
        const bool last = buffer.state == TraceBuffer::State::Last;
        buffer.state = TraceBuffer::State::Free;
        if (last) return lengths;
      }
      plc().run_cycles(1);
    }
    ADD_FAILURE() << "no last buffer";
    return lengths;
  }
};

TEST_F(DriveRecording, RecordsTheChannelsThatAreSetAndIsUploadedInTwoBuffersByTurns) {
  start();
  configure();
  ASSERT_EQ(execute(part(), actions::start_trace), NcStatus::Ok);
  // Channel 1 is not set and leaves no hole: the two sources move up to indices 0 and 1, and index
  // 2 gets source 0.
  EXPECT_THAT(written(ParId::TraceChannelIndex), ElementsAre(0, 1, 2));
  EXPECT_THAT(
      written(ParId::TraceChannelSource),
      ElementsAre(to_underlying(ParId::ActualPosition), to_underlying(ParId::SetPosition), 0));
  EXPECT_EQ(trace().state, TraceState::Running);
  ASSERT_TRUE(until([&] { return trace().state == TraceState::Finished; }, 2s));

  // Of these 508 bytes a full buffer uses 504, which is two times 252.
  upload().buffer_capacity = 508;
  drive().requests.clear();
  ASSERT_EQ(execute(part(), actions::upload_drive_trace), NcStatus::Ok);
  // The total length is read once the first buffer has been filled.
  ASSERT_TRUE(until([&] { return upload().buffers[0].state != TraceBuffer::State::Free; }));
  const std::uint32_t total = load_le<std::uint32_t>(upload().total_length);
  ASSERT_GT(total, 504U);  // Two channels of 100 samples, and the header.

  const std::vector<std::uint16_t> lengths = take_buffers();
  ASSERT_FALSE(lengths.empty());
  // Each buffer but the last has to be full; the last takes the rest, so the sum gives the total.
  for (std::size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], 504);
  EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), std::uint32_t{0}), total);
  EXPECT_EQ(drive().reads_of(ParId::ReadLastSegment).size(), 1U);
  EXPECT_THAT(take_errors(part()), IsEmpty());
}

TEST_F(DriveRecording, ARunningTraceCannotBeStartedTwiceAndStopsOnRequest) {
  start();
  configure();
  // Ten seconds keep the trace running through the whole test, so the end seen within 1 s comes
  // from the stop.
  trace().tracing_time = 10;
  ASSERT_EQ(execute(part(), actions::start_trace), NcStatus::Ok);
  // The call itself still returns Ok; the refusal shows up in the error record alone.
  EXPECT_EQ(execute(part(), actions::start_trace), NcStatus::Ok);
  EXPECT_THAT(take_error_numbers(part()), ElementsAre(ErrorCode::TraceActive));

  ASSERT_EQ(execute(part(), actions::stop_trace), NcStatus::Ok);
  EXPECT_TRUE(until([&] { return trace().state != TraceState::Running; }, 1s));
}

}  // namespace
}  // namespace kvx10::test
