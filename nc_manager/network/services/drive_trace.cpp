/*
 * Configures, starts, watches and uploads the trace of a drive channel, one command per call. A
 * start sends its whole setup as one parameter list and sets the waiting flag for status queries,
 * which a later status read clears once recording has ended. An upload first opens the block and
 * notes its length; each data command then fills one of two buffers in turn and requests the next
 * until the block is done. State shared with other tasks changes under the variables lock, which
 * is taken after the drive has answered.
 */
#include "network/services/drive_trace.hpp"

#include <algorithm>

#include "core/records/records.hpp"
#include "network/services/drive_access.hpp"

namespace kvx10::nc {
namespace {

// Both parts are needed; a source with only one of them counts as absent, and the ParID is used in
// its place.
constexpr bool in_use(const TraceAddress& source) {
  return source.data_type != 0 && source.address != 0;
}

/// The drive's channels are filled without gaps, and a ParID 0 ends them.
void add_channels(InternalParList& list, const DriveTrace& trace) {
  std::uint16_t used = 0;
  // Gaps in the configuration close up. If only channels 0 and 2 are configured, they go out as
  // drive channels 0 and 1, and index 2 then gets ParID 0.
  for (std::size_t channel = 0; channel < DriveTrace::channels; ++channel) {
    const TraceAddress& address = trace.addresses[channel];
    if (!in_use(address) && trace.par_ids[channel] == ParId::None) continue;
    list.add(ParId::TraceChannelIndex, used++);
    // An address takes precedence over a ParID given for the same channel. The index goes out
    // first because the entries behind it refer to that channel.
    if (in_use(address)) {
      list.add(ParId::TraceDataType, address.data_type);
      list.add(ParId::TraceChannelAddress, address.address);
    } else {
      list.add(ParId::TraceChannelSource, trace.par_ids[channel]);
    }
  }
  // With every channel in use there is no index left to carry the end mark.
  if (used == DriveTrace::channels) return;
  list.add(ParId::TraceChannelIndex, used);
  list.add(ParId::TraceChannelSource, ParId::None);
}

void add_trigger(InternalParList& list, const DriveTrace& trace) {
  // As with the channels, an address wins over the ParID.
  if (in_use(trace.trigger_address)) {
    list.add(ParId::TraceDataType, trace.trigger_address.data_type);
    list.add(ParId::TraceTriggerAddress, trace.trigger_address.address);
  } else {
    list.add(ParId::TraceTriggerSource, trace.trigger_par_id);
  }
  list.add(ParId::TraceTriggerEvent, trace.trigger_event);
  list.add(ParId::TraceTriggerThreshold, trace.trigger_threshold);
  list.add(ParId::TraceTriggerWindow, trace.trigger_window);
}

class DriveTraceCommand {
 public:
  explicit DriveTraceCommand(NcObj& object)
      : object_{object},
        part_{object.drive_channel().part},
        trace_{object.module_structure().trace},
        drive_{object, {.serve_high_priority = true}} {}

  Result<> run() {
    switch (object_.command.state) {
      case NcCmdState::TraceStart: return rzt_cmd_trace_start();
      case NcCmdState::TraceStop: return drive_.write(ParId::TraceCommand, Action::Stop);
      // Opening errors reach both the command's outcome and the upload structure, where the reader
      // of the trace looks.
      case NcCmdState::TraceUploadStart: return tell_reader(rzt_cmd_trace_upload());
      case NcCmdState::TraceDataUpload: return rzt_cmd_trace_data_upload();
      // Here the command only delivers an error number that it was given as its parameter; nothing
      // is sent to the drive.
      case NcCmdState::TraceError: return tell_reader(ErrorCode{object_.command.parameter});
      case NcCmdState::TraceStatus: return rzt_cmd_read();
      default: return {};
    }
  }

 private:
  [[nodiscard]] CriticalSection lock() const {
    return CriticalSection{object_.list().locks.variables};
  }

  Result<> rzt_cmd_trace_start() {
    InternalParList list;
    add_channels(list, trace_);
    add_trigger(list, trace_);
    list.add(ParId::TraceSamplingTime, trace_.sampling_time);
    list.add(ParId::TraceDelayTime, trace_.delay);
    list.add(ParId::TraceRecordingTime, trace_.tracing_time);
    // The abort stands between the settings and the start, so a block read still open from an
    // earlier upload is closed before a new recording begins.
    list.add_bytes(ParId::AbortBlockRead, {});
    list.add(ParId::TraceCommand, Action::Start);
    const auto started = rzt_init_execute(object_, list);

    // The lock is taken only now, since the list above waits for the drive's answers and would
    // hold up other tasks.
    const auto section = lock();
    trace_.state = started ? TraceState::Running : TraceState::Idle;
    if (started) {
      object_.drive_channel().part_waiting.set(ModulePart::Waiting::TraceStatus);
      // The countdown is loaded with the cycles of 100 ms when status queries are switched on.
      part_.status_countdown = object_.mod().cycles_per_100_ms;
    }
    return started;
  }

  Result<> rzt_cmd_read() {
    const auto state = drive_.read<TraceState>(ParId::TraceStatus);
    if (!state) return state.error();
    const auto section = lock();
    trace_.state = *state;
    // While the drive still records, the waiting flag stays set and the status is asked for again.
    // A failed read returns earlier and leaves flag and state as they were.
    if (!is_recording(*state)) {
      object_.drive_channel().part_waiting.clear(ModulePart::Waiting::TraceStatus);
    }
    return {};
  }

  Result<> tell_reader(Result<> outcome) {
    if (!outcome) part_.upload.error = outcome.error().number;
    return outcome;
  }

  Result<> rzt_cmd_trace_upload() {
    // Any read left open is closed first, so that the length read next opens the block from its
    // beginning.
    if (const auto aborted = drive_.command(ParId::AbortBlockRead); !aborted) return aborted;
    const auto length = drive_.read<std::uint32_t>(ParId::TraceData);
    if (!length) return length.error();

    const auto section = lock();
    store_le(part_.upload.total_length, 0, *length);
    // Both buffers are emptied and the first is selected before the flag asks for data, so the
    // first data command finds a consistent start.
    part_.upload.buffers = {};
    part_.upload_remaining = *length;
    part_.upload_buffer = 0;
    object_.drive_channel().part_waiting.set(ModulePart::Waiting::TraceData);
    return {};
  }

  /// Fills one buffer with as many whole segments as it takes.
  Result<> rzt_cmd_trace_data_upload() {
    // Without an owner there is nobody to fill a buffer for, and the drive is not asked.
    if (part_.upload.owner == 0) return {};
    TraceBuffer& buffer = part_.upload.buffers[part_.upload_buffer];
    // The reader's stated capacity is limited to the real size of a buffer.
    const std::size_t capacity = std::min<std::size_t>(part_.upload.buffer_capacity, sizeof buffer);
    // The segmenter is rebuilt from the bytes still missing, so the upload continues where the
    // previous buffer ended.
    auto block = BlockSegmenter::for_read(part_.upload_remaining);
    ByteWriter data{buffer.data};
    do {
      const auto segment = drive_.read_segment(block);
      if (!segment) return segment.error();
      data.bytes(*segment);
    } while (!block.done() &&
             TraceBuffer::header_size + data.position() + acyclic_segment_size <= capacity);

    // Length, state and remaining count change together, and only after the whole buffer has been
    // read. A failed segment returns before this and leaves the buffer unmarked.
    const auto section = lock();
    part_.upload_remaining = static_cast<std::uint32_t>(block.remaining());
    buffer.length = static_cast<std::uint16_t>(data.position());
    buffer.state = block.done() ? TraceBuffer::State::Last : TraceBuffer::State::Full;
    if (!block.done()) {
      // The index alternates between 0 and 1, so the next data go to the other buffer while this
      // one is read out.
      part_.upload_buffer ^= 1;
      object_.drive_channel().part_waiting.set(ModulePart::Waiting::TraceData);
    }
    return {};
  }

  NcObj& object_;
  ModulePart& part_;
  DriveTrace& trace_;
  DriveAccess drive_;
};

}  // namespace

Result<> run_drive_trace_command(NcObj& module_part) {
  return DriveTraceCommand{module_part}.run();
}

Result<> rzt_init_execute(NcObj& object, InternalParList& list) {
  constexpr std::uint8_t retries = 6;
  DriveAccess drive{object,
                    {.pass_warnings = true, .serve_high_priority = true, .retries = retries}};
  // The position lives in the list itself. After a failure it still points at the entry that
  // failed, and a further call would begin there.
  for (; list.index < list.count; ++list.index) {
    const InternalParList::Entry& entry = list.entries[list.index];
    const auto written = drive.write_bytes(entry.par_id, Bytes{entry.value}.first(entry.length));
    if (!written) return written;
  }
  return {};
}

}  // namespace kvx10::nc
