// The commands of a multi-axis parameter trace, which the idle task carries out one at a time:
// start, stop, status, upload and the configuration files. Each waits on the drives' acyclic
// channels, and each leaves its error in the record's `TraceRun`, which the NC task then enters.

#include <algorithm>

#include "core/records/records.hpp"
#include "network/services/drive_access.hpp"
#include "network/services/drive_trace.hpp"
#include "network/services/module_commands.hpp"
#include "services/services.hpp"
#include "services/trace/configuration.hpp"
#include "services/trace/configuration_files.hpp"
#include "services/trace/recording.hpp"
#include "services/trace/trace_drives.hpp"

namespace kvx10::nc {
namespace {

/// What ParID 137 tells a drive's trace.
enum class DriveTraceCommand : std::uint16_t {
  Stop = 261,
  StartOnOwnTrigger = 280,
  StartOnNetworkTrigger = 289,
};

// Goes into every access made through access_to, including commands and uploads, not only status
// reads.
constexpr std::uint8_t status_read_retries = 6;

NcObj& part_of(const TraceDriveEntry& drive) { return *own(drive.object.get()); }

DriveAccess access_to(const TraceDriveEntry& drive) {
  return DriveAccess{
      part_of(drive),
      {.pass_warnings = true, .serve_high_priority = true, .retries = status_read_retries}};
}

// The state lives in the drive's module structure and not in the run, so it can still be read
// after the drive has been released.
TraceState& trace_status_of(const TraceDriveEntry& drive) {
  return part_of(drive).module_structure().trace.state;
}

// Made anew for each command; what has to last lies in the record, its run and the list's
// trace_control. The variables lock is held only around short assignments and never while a drive
// is being accessed, as that access waits.
class TraceCommands {
 public:
  explicit TraceCommands(NcObj& trace_object)
      : list_{trace_object.list()},
        object_{trace_object},
        record_{trace_object.trace_record()},
        run_{record_.run} {}

  void execute() {
    switch (object_.command.state) {
      case NcCmdState::TraceStart: rzt_cmd_mutrc_start(); break;
      case NcCmdState::TraceStop: rzt_cmd_mutrc_stop(); break;
      case NcCmdState::TraceError: refuse(); break;
      case NcCmdState::TraceStatus: rzt_cmd_mutrc_read_status(); break;
      case NcCmdState::TraceSave: rzt_cmd_mutrc_upload(); break;
      case NcCmdState::TraceLoadConfiguration: rzt_cmd_mutrc_mtc_load(list_, record_); break;
      case NcCmdState::TraceSaveConfiguration: rzt_cmd_mutrc_mtc_save(list_, record_); break;
      default: break;
    }
  }

 private:
  [[nodiscard]] CriticalSection lock() const { return CriticalSection{list_.locks.variables}; }

  void fail(const ErrorRecord& error) { set_command_error(record_, error); }

  /// Command 604: an action that was refused. A refused save or load ends as failed, as the
  /// blocks that asked for it wait for the outcome.
  void refuse() {
    fail(error_of(ErrorCode{object_.command.parameter}));
    const NcAction request = object_.command.request;
    // Start, StartAndSave and Stop are excepted: their refusal only enters the error and leaves
    // storage_failed alone.
    const bool used_storage =
        request.subject == Subject::TraceConfiguration ||
        (request.subject == Subject::Trace && request.action != Action::Start &&
         request.action != Action::StartAndSave && request.action != Action::Stop);
    if (used_storage) record_.storage_failed = true;
  }

  // Start

  void rzt_cmd_mutrc_start() {
    const auto checked = rzt_cmd_mutrc_init_ncman_config(list_, record_, TakeDrives::Yes);
    if (!checked) return rzt_cmd_mutrc_start_error_handling(checked.error());
    // The start bit is withdrawn before any drive is configured, and set again only at the end of
    // this method.
    set_network_command(TraceNetworkCommand::ResetBits);

    for (const TraceDriveEntry& drive : trace_drives(run_)) {
      if (const auto configured = mutrc_transfer_config_trace_obj(drive); !configured) {
        return rzt_cmd_mutrc_start_error_handling(configured.error());
      }
    }
    for (auto drive = trace_drives(run_).begin(); drive != trace_drives(run_).end(); ++drive) {
      if (const auto started = mutrc_transfer_trace_cmd_trace_obj(*drive, start_command(*drive));
          !started) {
        // The index equals the number of drives started before this one: if the third drive fails,
        // its index 2 leaves two to be stopped, and the rest are freed. The clamp keeps the
        // trigger drive's index from raising the count above drive_count.
        run_.started_count =
            static_cast<std::uint8_t>(std::min<std::size_t>(drive.index(), run_.drive_count));
        return rzt_cmd_mutrc_start_error_handling(started.error());
      }
    }
    // Reached only when every drive has accepted its start command, so the drives that wait for
    // the network are ready before the start bit goes out. Polling begins with the same locked
    // step.
    const auto section = lock();
    run_.network_command = TraceNetworkCommand::SetStartBit;
    run_.poll_countdown = record_.poll_period;
    run_.pending.set(TracePending::PollStatus);
  }

  bool is_trigger_drive(const TraceDriveEntry& drive) const {
    // Compares addresses, so callers have to pass the run's own entry; a copy of the trigger drive
    // would count as an ordinary one.
    return &drive == &run_.trigger_drive;
  }

  /// With a delay of the network, the trigger drive waits for the network like the others.
  DriveTraceCommand start_command(const TraceDriveEntry& drive) const {
    // With NetTriggerDelay at 0 or below, the trigger drive starts on its own trigger and the
    // others on the network's; with 0.002 all of them wait for the network. A trigger drive that
    // is alone always uses its own.
    const bool waits = !is_trigger_drive(drive) ||
                       (run_.drive_count > 0 && configuration().NetTriggerDelay > 0.0F);
    return waits ? DriveTraceCommand::StartOnNetworkTrigger : DriveTraceCommand::StartOnOwnTrigger;
  }

  const ParTraceConfiguration& configuration() const { return record_.shared.configuration; }

  Result<> mutrc_transfer_config_trace_obj(const TraceDriveEntry& drive) {
    const ParTraceConfiguration& config = configuration();
    InternalParList sequence;
    // The drive's trace is stopped first, before its settings are replaced.
    sequence.add(ParId::TraceCommand, to_underlying(DriveTraceCommand::Stop));
    std::uint16_t point = 0;
    for (std::size_t i = drive.first_channel; i < config.Channel.size(); ++i) {
      const ParTraceChannel& channel = config.Channel[i];
      // Only this drive's channels count, and they are numbered anew: if channels 0 and 2 belong
      // to it and channel 1 to another, they become its points 0 and 1.
      if (channel.ParID == ParId::None || !channel.NcObject ||
          ptr_trace_obj_list_for_nc_object(list_, channel.NcObject.get()) != &part_of(drive)) {
        continue;
      }
      sequence.add(ParId::TraceChannelIndex, point++);
      sequence.add(ParId::TraceChannelSource, channel.ParID);
    }
    // An empty source ends the list behind the last point, so that later points left from an
    // earlier trace do not follow on; a drive with all its channels in use needs none.
    if (point < DriveTrace::channels) {
      sequence.add(ParId::TraceChannelIndex, point);
      sequence.add(ParId::TraceChannelSource, ParId::None);
    }
    // The other drives get an empty trigger, which overwrites one they may still hold from an
    // earlier trace.
    const ParTraceTrigger trigger = is_trigger_drive(drive) ? config.Trigger : ParTraceTrigger{};
    sequence.add(ParId::TraceTriggerSource, trigger.ParID);
    sequence.add(ParId::TraceTriggerEvent, trigger.Event);
    sequence.add(ParId::TraceTriggerThreshold, trigger.Threshold);
    sequence.add(ParId::TraceTriggerWindow, trigger.Window);
    sequence.add(ParId::TraceSamplingTime, config.SamplingTime);
    // A negative network delay is met by shifting the other drives: with Delay 0.01 and
    // NetTriggerDelay -0.002 they get 0.008, while the trigger drive keeps 0.01. A positive one
    // leaves every Delay as it is, since the trigger drive then waits for the network too.
    const bool shifted = !is_trigger_drive(drive) && config.NetTriggerDelay <= 0.0F;
    sequence.add(ParId::TraceDelayTime, config.Delay + (shifted ? config.NetTriggerDelay : 0.0F));
    sequence.add(ParId::TraceRecordingTime, config.TracingTime);
    sequence.add_bytes(ParId::AbortBlockRead, {});
    return rzt_init_execute(part_of(drive), sequence);
  }

  /// A drive that is no longer taken counts as told.
  Result<> mutrc_transfer_trace_cmd_trace_obj(const TraceDriveEntry& drive,
                                              DriveTraceCommand command) {
    if (!is_taken(drive)) return {};
    const auto sent = access_to(drive).write(ParId::TraceCommand, to_underlying(command));
    if (sent && command != DriveTraceCommand::Stop) {
      const auto section = lock();
      // Marked at once, ahead of the first poll; after a stop the state is left for the next
      // status read to fill in.
      trace_status_of(drive) = TraceState::Running;
    }
    return sent;
  }

  /// Frees the drives that have not been started, and has the others stopped.
  void rzt_cmd_mutrc_start_error_handling(const ErrorRecord& error) {
    fail(error);
    for (auto drive = trace_drives(run_).begin(); drive != trace_drives(run_).end(); ++drive) {
      // Frees from started_count onwards; the drives before it stay taken, because they are
      // recording and have to be stopped and polled to their end.
      if (drive.index() >= run_.started_count) free_trace_object(list_, *drive);
    }
    const auto section = lock();
    // The state is not reset here: finish_polling sets it once the started drives have ended, and
    // the error entered above keeps it from uploading.
    if (run_.started_count > 0) {
      run_.poll_countdown = record_.poll_period;
      run_.pending.set(TracePending::PollStatus);
      run_.pending.set(TracePending::Stop);
    } else {
      record_.shared.State = TraceState::Idle;
    }
  }

  void set_network_command(TraceNetworkCommand command) {
    const auto section = lock();
    run_.network_command = command;
  }

  // Stop

  void rzt_cmd_mutrc_stop() {
    // The drives come from the record that owns the trace, while errors go to the record that
    // carries the command. Without an owner there is nothing to stop, and that is no error.
    ParTraceRecord* owner = owner_record(list_);
    if (owner == nullptr) return;
    for (TraceDriveEntry& drive : trace_drives(owner->run)) {
      if (const auto stopped = mutrc_transfer_trace_cmd_trace_obj(drive, DriveTraceCommand::Stop);
          !stopped) {
        fail(stopped.error());
        // A drive that cannot be told is given up, and the loop goes on so that the remaining ones
        // are still stopped.
        free_trace_object(list_, drive);
      }
    }
  }

  // Status

  void rzt_cmd_mutrc_read_status() {
    TraceState highest = TraceState::Idle;
    for (TraceDriveEntry& drive : trace_drives(run_)) {
      mutrc_read_status_trace_obj(drive);
      // Drives already released count with their last state, so the record shows the highest value
      // among all of them and polling goes on while one is recording.
      highest = std::max(highest, trace_status_of(drive));
    }
    // Called after finish_polling has let go of its lock, as the upload waits on the drives.
    if (finish_polling(highest)) upload();
  }

  /// Whether the recording is to be uploaded now.
  bool finish_polling(TraceState highest) {
    const auto section = lock();
    record_.shared.State = highest;
    if (is_recording(highest)) return false;
    run_.pending.clear(TracePending::PollStatus);
    ParTraceControl& control = list_.trace_control;
    if (!run_.error.empty() || !control.save_when_finished) return false;
    // Cleared under the lock, so that one request leads to a single upload.
    control.save_when_finished = false;
    return true;
  }

  void mutrc_read_status_trace_obj(TraceDriveEntry& drive) {
    NcObj& part = part_of(drive);
    rzt_hprio_command_execute(list_, &part.mod());
    // Tested after the high-priority commands have had their turn, so a drive lost by then is not
    // read.
    if (!is_taken(drive)) return;
    // A reset of one drive ends the trace for all; this drive's status is still read below.
    if (part.command.reset_requested) request_stop();
    const auto status = access_to(drive).read<std::uint8_t>(ParId::TraceStatus);
    if (!status) {
      fail(status.error());
      // The others would record on without this drive, so a stop is requested for the whole trace
      // before it is freed.
      request_stop();
      return free_trace_object(list_, drive);
    }
    const auto section = lock();
    trace_status_of(drive) = TraceState{*status};
    if (!is_recording(TraceState{*status})) release_keeping_status(drive);
  }

  // Runs under the lock its caller holds. The trace state stays, and a part with a reset pending
  // stays busy.
  void release_keeping_status(TraceDriveEntry& drive) {
    NcObj& part = part_of(drive);
    if (!part.command.reset_requested) part.command.busy = false;
  }

  void request_stop() {
    // Only leaves the request in the list; no drive is told here.
    const auto section = lock();
    list_.trace_control.stop_requested = true;
  }

  // Upload

  void rzt_cmd_mutrc_upload() {
    // Reads from the drives without taking them, as the recording has already ended.
    const auto checked = rzt_cmd_mutrc_init_ncman_config(list_, record_, TakeDrives::No);
    if (!checked) return report_storage(record_, checked);
    upload();
  }

  void upload() {
    std::uint64_t total = 0;
    // The lengths are read in a pass of their own, since the target needs their sum before the
    // first byte can be stored.
    for (TraceDriveEntry& drive : recording_drives(run_)) {
      const auto length = mutrc_read_datlen_trace_obj(drive);
      if (!length) return report_storage(record_, length.error());
      total += *length;
    }
    // Tested before the target is created, so an empty recording neither makes nor replaces one.
    if (total == 0) return report_storage(record_, ErrorCode::TraceNoData);

    auto target = RecordingTarget::create(list_, record_);
    if (!target) return report_storage(record_, target.error());
    // The outcome of the reading is handed on even when it failed, so the target is closed and the
    // record told either way.
    target->complete(mutrc_read_trace_data_trace_obj(*target));
  }

  Result<std::uint32_t> mutrc_read_datlen_trace_obj(TraceDriveEntry& drive) {
    DriveAccess access = access_to(drive);
    // A block read left unfinished is aborted first, so that the following one starts afresh.
    if (const auto aborted = access.command(ParId::AbortBlockRead); !aborted) {
      return aborted.error();
    }
    const auto length = access.read<std::uint32_t>(ParId::TraceData);
    // Stored in the entry as well: the target sizes itself by it, the data is read by it and
    // blocks_of splits the recording by it.
    if (length) drive.data_length = *length;
    return length;
  }

  Result<> mutrc_read_trace_data_trace_obj(RecordingTarget& target) {
    // The same order as in create and blocks_of; reading the drives in another would put their
    // data under the wrong names.
    for (TraceDriveEntry& drive : recording_drives(run_)) {
      const auto read = access_to(drive).read_segments(
          drive.data_length, [&](Bytes segment) { return target.write(segment); });
      if (!read) return read;
    }
    return {};
  }

  NcList& list_;
  NcObj& object_;
  ParTraceRecord& record_;
  TraceRun& run_;
};

}  // namespace

void rzt_mutrc_command_execute(NcObj& trace_object) { TraceCommands{trace_object}.execute(); }

}  // namespace kvx10::nc
