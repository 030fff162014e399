/*
 * Records traces on the software drive and checks which cycles they hold. Before each cycle the
 * fixture writes a running count to `UserInteger1`, the source of channel 0, so a recorded value
 * names the cycle it was taken in. A test sets the trigger and delay, starts the trace, and lets
 * `finish` run cycles until the trace is complete. The upload is then split by `Recording` into
 * its header and the samples of channel 0.
 */
#include <cmath>

#include <kvx10/ptr32.hpp>

#include "axis.hpp"
#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

constexpr int start_command = 260;
constexpr int stop_command = 261;
constexpr int start_with_network = 280;
constexpr int start_and_trigger_with_network = 289;

struct Recording {
  explicit Recording(const Block& upload) : size{upload.size()} {
    copy_bytes(mutable_bytes_of(header), upload);
    // The size of a sample follows from the upload itself: 860 bytes less a header of 60, divided
    // by 100 samples, gives 8 bytes, of which the first four belong to channel 0. The lower bound
    // of 1 avoids a division by zero when there are no samples.
    const std::size_t sample_size = (size - sizeof header) / std::max(header.sample_count, 1u);
    for (std::size_t at = sizeof header; at < size; at += sample_size) {
      values.push_back(load_le<std::int32_t>(upload, at));
    }
  }

  std::size_t size;
  gdv::TraceHeader header;
  std::vector<std::int32_t> values;  ///< Of channel 0.
};

// `first` serves as the running value: `exchange` hands out the old one and stores the next.
// `counting(1, 3, 2)` gives 1, 3, 5, and a step of 0 repeats the first value.
std::vector<std::int32_t> counting(std::int32_t first, std::size_t count, std::int32_t step = 1) {
  std::vector<std::int32_t> values(count);
  for (std::int32_t& value : values) value = std::exchange(first, first + step);
  return values;
}

/// Records 100 samples of two channels. The first counts the cycles.
class StatusTrace : public testing::Test, public DriveBench {
 protected:
  StatusTrace() {
    set(ParId::TraceChannelSource, ParId::UserInteger1);
    set(ParId::TraceChannelIndex, 1);
    set(ParId::TraceChannelSource, ParId::SetSpeed);
    set(ParId::TraceRecordingTime, 0.1);
    // Runs before the cycle, so the trace already samples the new count in it.
    before_cycle = [this] { EXPECT_EQ(poke(ParId::UserInteger1, ++count), ok); };
  }

  /// Starts with an event at the given count. The start's own cycle has the count 0.
  void start_with_event_at(int event_count, int command = start_command) {
    set(ParId::TraceTriggerSource, ParId::UserInteger1);
    set(ParId::TraceTriggerEvent, 44);
    set(ParId::TraceTriggerThreshold, event_count - 0.5);
    // The threshold lies half a count below the event: for 50 it is 49.5, which 49 does not reach
    // and 50 exceeds.
    start_now(command);
  }

  void start_now(int command = start_command) {
    // Sending the command takes a cycle itself, and the hook raises the count to 0 in it.
    count = -1;
    set(ParId::TraceCommand, command);
  }

  gdv::TracePhase trace_state() { return state().trace.state; }

  Recording finish(Channel channel = Channel::Mailbox) {
    run_until([&] { return peek(ParId::TraceStatus) == 1; });
    return Recording{upload(ParId::TraceData, channel)};
  }

  std::int32_t count = 0;
};

// At one sample per millisecond, 20.5 ms before the trigger become 20 samples, and the header
// reports the delay really used, -0.02. For the trigger at 50 the recording holds the counts 30 to
// 129.
TEST_F(StatusTrace, ANegativeDelayRecordsBeforeTheTriggerAlsoAcrossTheEndOfTheRing) {
  set(ParId::TraceDelayTime, -0.0205);
  for (const int trigger : {50, 4100}) {
    start_with_event_at(trigger);
    const std::uint32_t start_us = time_us;
    const Recording recording = finish(trigger == 50 ? Channel::Service : Channel::Mailbox);
    EXPECT_EQ(recording.size, 860u);
    EXPECT_EQ(recording.values, counting(trigger - 20, 100));
    EXPECT_FLOAT_EQ(recording.header.delay, -0.02f);
    EXPECT_EQ(recording.header.trigger_offset, 20u * 8);
    // `start_us` belongs to the count 0, so the sample with the count 30 was taken 30000 µs later.
    EXPECT_EQ(recording.header.first_sample_us, start_us + (trigger - 20) * 1000);
    EXPECT_EQ(recording.header.channels[1].par_id, ParId::SetSpeed);
    EXPECT_EQ(recording.header.channels[1].type, ParType::R4);
    EXPECT_TRUE(has(StatusBit::TraceTriggered));
  }
}

// A full second before the trigger is asked for, but only the counts 1 to 4 were sampled before
// the event at 5. The header therefore reports 4 ms.
TEST_F(StatusTrace, AnEarlyTriggerReportsTheTimeThatWasRecordedBeforeIt) {
  set(ParId::TraceDelayTime, -1);
  start_with_event_at(5);
  const Recording recording = finish();
  EXPECT_EQ(recording.values, counting(1, 100));
  EXPECT_FLOAT_EQ(recording.header.delay, -0.004f);
}

TEST_F(StatusTrace, APositiveDelayPutsOffTheRecording) {
  set(ParId::TraceDelayTime, 0.0305);
  start_with_event_at(10);
  // The delay of 30.5 ms becomes 30 whole cycles, and 10 + 30 gives 40 as the first count.
  EXPECT_EQ(finish().values, counting(40, 100));
}

// Sampling every 2.4 ms becomes every second cycle, hence the step of 2. The huge recording time
// is accepted and cut to the samples that fit; it must be limited before it becomes an integer.
// With no trigger to refer to, the negative delay is ignored and reported as 0.
TEST_F(StatusTrace, WithoutATriggerItRecordsAtOnceAndAtMostWhatFits) {
  set(ParId::TraceDelayTime, -0.02);
  set(ParId::TraceSamplingTime, 0.0024);
  set(ParId::TraceRecordingTime, 1e30);
  set(ParId::TraceChannelIndex, 2);
  set(ParId::TraceChannelSource, ParId::LagError);
  start_now();
  const Recording recording = finish();
  EXPECT_EQ(recording.values, counting(1, 2730, 2));
  EXPECT_FLOAT_EQ(recording.header.sampling_time, 0.002f);
  EXPECT_EQ(recording.header.delay, 0);
}

TEST_F(StatusTrace, EachEventTriggersAtItsOwnPointOfACurve) {
  // The window is 2 to 4.
  const std::vector<int> curve{3, 9, 3, 0, 3, 9};
  const std::vector<int> from_above{9, 9, 3, 0, 3, 9};
  const std::vector<int> from_below{0, 0, 3, 9, 3, 0};
  // Events ending in 0 test a state and trigger at once if it holds: inside the window, outside,
  // above or below. Those ending in 4 need a change into that state. Event 44, for example,
  // ignores the initial 9s and the 3 within the window, and triggers when the curve rises to 9
  // after having been at 0.
  const struct {
    int event;
    const std::vector<int>& values;
    std::size_t triggers_at;
  } cases[] = {{20, curve, 0},      {24, curve, 2},      {30, from_above, 0}, {34, from_above, 3},
               {40, from_above, 0}, {44, from_above, 5}, {50, from_below, 0}, {54, from_below, 5}};
  set(ParId::TraceTriggerSource, ParId::UserReal1);
  set(ParId::TraceTriggerThreshold, 3);
  set(ParId::TraceTriggerWindow, 1);
  for (const auto& [event, values, triggers_at] : cases) {
    set(ParId::TraceTriggerEvent, event);
    start_now();
    for (std::size_t i = 0; i < values.size(); ++i) {
      set(ParId::UserReal1, values[i]);
      // Checked after every value, so a trigger that comes too early is found as well as a late
      // one. The 100 samples outlast the six values, so the phase cannot end in between.
      EXPECT_EQ(trace_state() == gdv::TracePhase::Recording, i >= triggers_at)
          << event << " at " << i;
    }
    set(ParId::TraceCommand, stop_command);
  }
}

// The start command only prepares the trace; it samples from the network's start bit on. The event
// at 30 merely sets the status bit. The count is 50 when the network's trigger bit is set, so the
// recording begins at 51.
TEST_F(StatusTrace, UnderTheNetworksControlItOnlyReportsItsEvent) {
  start_with_event_at(30, start_and_trigger_with_network);
  run(10);
  EXPECT_EQ(trace_state(), gdv::TracePhase::Started);
  to_drive.request.code |= CycParSlot::trace_start_bit;
  run(40);
  EXPECT_TRUE(has(StatusBit::TraceTriggered));
  EXPECT_EQ(trace_state(), gdv::TracePhase::AwaitTrigger);
  to_drive.request.code |= CycParSlot::trace_trigger_bit;
  EXPECT_EQ(finish().values, counting(51, 100));
}

TEST_F(StatusTrace, WithoutChannelsItStillTriggersAndUploadsTheHeader) {
  set(ParId::TraceChannelIndex, 0);
  set(ParId::TraceChannelSource, 0);
  set(ParId::TraceDelayTime, -0.02);
  start_with_event_at(9000, start_with_network);
  to_drive.request.code |= CycParSlot::trace_start_bit;
  // The 60 bytes are the header alone.
  EXPECT_EQ(finish().size, 60u);
  EXPECT_TRUE(has(StatusBit::TraceTriggered));
}

TEST_F(StatusTrace, AStopKeepsTheNewestSamplesButLeavesAFinishedTraceAlone) {
  set(ParId::TraceDelayTime, -0.0205);
  start_with_event_at(100000);
  run(4150);
  set(ParId::TraceCommand, stop_command);
  const Recording stopped = finish();
  // The count is 4150 before the stop command, whose own cycle is no longer sampled, so the newest
  // 100 samples are 4051 to 4150. No trigger came, hence the delay of 0.
  EXPECT_EQ(stopped.values, counting(4051, 100));
  EXPECT_EQ(stopped.header.delay, 0);

  start_with_event_at(50);
  finish();
  const Block finished = upload(ParId::TraceData);
  set(ParId::TraceCommand, stop_command);
  EXPECT_EQ(upload(ParId::TraceData), finished);
}

TEST_F(StatusTrace, RefusesBadSettingsAndAnyWhileItRuns) {
  // Not a number compares false with every limit, so a plain range check could let it pass.
  const double nan = std::nan("");
  for (const auto& [id, value] : {std::pair{ParId::TraceTriggerWindow, -1.0},
                                  {ParId::TraceTriggerWindow, nan},
                                  {ParId::TraceDataType, 9.0},
                                  {ParId::TraceChannelIndex, 10.0},
                                  {ParId::TraceRecordingTime, 0.0},
                                  {ParId::TraceRecordingTime, nan},
                                  {ParId::TraceSamplingTime, 0.0},
                                  {ParId::TraceSamplingTime, nan},
                                  {ParId::TraceCommand, 262.0}}) {
    EXPECT_EQ(write(id, value), ErrorCode::ParameterOutOfRange) << to_underlying(id);
  }
  EXPECT_EQ(write(ParId::TraceMaxLength, 4), ErrorCode::ParameterReadOnly);
  set(ParId::TraceTriggerEvent, 20);
  EXPECT_EQ(write(ParId::TraceTriggerEvent, 25), ErrorCode::ParameterOutOfRange);
  // The refused event also clears the valid one set before it. The start below therefore has no
  // trigger and records at once.
  EXPECT_EQ(peek(ParId::TraceTriggerEvent), 0);

  start_now();
  EXPECT_EQ(write(ParId::TraceDelayTime, 0), ErrorCode::TraceSetupWhileRecording);
  EXPECT_EQ(write(ParId::TraceCommand, start_command), ErrorCode::TraceStartWhileRecording);
  EXPECT_EQ(try_read(ParId::TraceData), ErrorCode::TraceUploadWhileRecording);
  // The refused commands took cycles while the trace ran, and must have left no gap in it.
  EXPECT_EQ(finish().values, counting(1, 100));
}

TEST_F(StatusTrace, TakesOnlyAddressesOfTheDrivesOwnVariables) {
  const auto address = [](const void* variable) {
    return static_cast<std::int32_t>(Ptr32<const void>{variable}.word());
  };
  const std::int32_t own = address(&state().generator.test.unlock);
  for (const ParId id : {ParId::TraceChannelAddress, ParId::TraceTriggerAddress}) {
    // Foreign are a variable of the test itself, an address inside one of the drive's variables
    // but not at its start, and one that belongs to nothing.
    for (const std::int32_t foreign : {address(&count), own + 1, -1}) {
      EXPECT_EQ(write(id, foreign), ErrorCode::ParameterOutOfRange);
    }
  }
  set(ParId::TraceDataType, ParType::I4);
  set(ParId::TraceChannelIndex, 0);
  set(ParId::TraceChannelAddress, own);
  set(ParId::TraceTriggerAddress, own);
  set(ParId::TraceTriggerEvent, 50);
  start_now();
  run(10);
  // Event 50 waits for a value below the threshold, so nothing happens until -7 is written. All
  // 100 samples then hold -7.
  EXPECT_FALSE(has(StatusBit::TraceTriggered));
  set(ParId::InternalTestUnlock, -7);
  const Recording recording = finish();
  EXPECT_EQ(recording.values, counting(-7, 100, 0));
  EXPECT_EQ(to_underlying(recording.header.channels[0].par_id), 0xFFDC);
}

}  // namespace
}  // namespace kvx10::test
