/*
 * Runs the two commands that a channel's module part can have at a time, a normal and a
 * high-priority one, and starts those that are waiting. A high-priority command goes from a flag
 * in `part_waiting` to the queued state, is handed to the idle task and, once that is through, has
 * its result passed to the requester before it is finished. `channel.part` holds the requester,
 * the error and the transfer meanwhile, and `part_queued` sums up both commands. A transfer marked
 * as parallel is advanced here, without the idle task.
 */
#include "core/commands/module_commands.hpp"

#include <utility>

#include "core/commands/hand_over.hpp"
#include "core/commands/setup_commands.hpp"
#include "core/errors/error_records.hpp"
#include "core/records/records.hpp"
#include "network/cam_transfer/cam_transfer.hpp"

namespace kvx10::nc {
namespace {

ErrorRecord put_into_fifo(NcList& list, NcObj& part) {
  HighPriorityFifo& fifo = list.high_priority;
  if (!fifo.parts.push(&part)) return error_of(ErrorCode::HighPriorityFifoFull, 1);
  // One message serves the whole FIFO: while it is outstanding, further parts are pushed without
  // posting another.
  if (std::exchange(fifo.message_posted, true)) return {};

  const ErrorRecord error = post_for_command(list, idle::HighPriorityCommands{});
  if (!error.empty()) {
    // Both steps are undone. With the mark left set, later parts would rely on a message that was
    // never posted.
    fifo.message_posted = false;
    fifo.parts.take_back();
  }
  return error;
}

ErrorRecord transfer_hprio_mod_cmd_to_nc_idle_task(NcObj& part) {
  // The state is tested first, because the transfer's kind says nothing about a setup save.
  const bool is_upload = part.high_priority.state == NcCmdState::Transfer &&
                         is_one_of(part.drive_channel().part.transfer->kind,
                                   TransferKind::UploadToDataObject, TransferKind::UploadToBuffer);
  return is_upload ? post_for_command(part.list(), idle::Upload{&part})
                   : put_into_fifo(part.list(), part);
}

void end_transfer(NcObj& axis, bool failed) {
  TransferRecord& transfer = axis.extension().transfer;
  if (failed && transfer.axis != nullptr) transfer.axis->data_block.error = true;
  if (failed && transfer.user != nullptr) transfer.user->error = true;

  // The download has gone on to start the parameter sequence.
  SequenceRun& sequence = axis.cycle().sequence;
  if (transfer.index_par_id != ParId::None && sequence.busy) {
    failed ? fail_sequence(axis) : sequence.start();
  }
  // Cleared last, because the lines above still need its pointers and its `index_par_id`.
  transfer = {};
}

void end_setup_save(NcObj& axis, bool failed) {
  if (failed) axis.extension().setup.structure->setup.error = true;
  end_setup(axis);
}

/// A data block has arrived in spite of a warning; a table has a parameter that has not.
bool counts_as_failure(ErrorCode error, TransferKind kind) {
  const bool is_table = is_one_of(kind, TransferKind::TableDownload, TransferKind::TableUpload);
  return is_table ? error != ErrorCode::None : is_failure(error);
}

void collect_high_priority(Channel& channel) {
  Command& command = channel.module_part->high_priority;
  // Takes the result out and leaves an empty one with the module part as requester, so that the
  // next command does not inherit this error.
  const auto [error, requester] =
      std::exchange(channel.part.high_priority, {.requester = channel.module_part});
  if (!error.empty()) write_err_rec(*requester, error);
  if (command.state == NcCmdState::SaveSetup) {
    end_setup_save(*requester, !error.empty());
  } else {
    end_transfer(*requester, counts_as_failure(error.number, channel.part.transfer->kind));
  }
  // Comes last, as the choice between save and transfer above still depends on the command's
  // state.
  command.finish();
}

void run_high_priority(Channel& channel) {
  NcObj& part = *channel.module_part;
  const bool is_parallel =
      part.high_priority.state == NcCmdState::Transfer && channel.part.transfer->parallel;
  const bool is_through =
      is_parallel ? transfer_cam_parallel(part) == Progress::Ended
                  : idle_task_is_through(part.high_priority, channel.part.high_priority.error, [&] {
                      return transfer_hprio_mod_cmd_to_nc_idle_task(part);
                    });
  if (is_through) collect_high_priority(channel);
}

void fail_upload(ModulePart& part, ErrorCode error) {
  // Both the upload and the buffer it was meant for carry the failure. `fetch_trace_data` starts
  // no further upload while that buffer has an error.
  part.upload.error = error;
  part.upload.buffers[part.upload_buffer].error = TraceBuffer::failed;
}

void run_normal(Channel& channel) {
  NcObj& part = *channel.module_part;
  Command& command = part.command;
  const auto hand_over = [&] { return post_for_command(part.list(), idle::DriveService{&part}); };
  if (!idle_task_is_through(command, channel.part.normal.error, hand_over)) return;

  const auto [error, requester] = std::exchange(channel.part.normal, {.requester = &part});
  if (!error.empty()) {
    write_err_rec(*requester, error);
    // What a failure means beyond the error record depends on the command: a failed start resets
    // the trace's state, a failed upload marks its buffer.
    if (command.state == NcCmdState::TraceStart) part.module_structure().trace.state = {};
    if (command.state == NcCmdState::TraceDataUpload) fail_upload(channel.part, error.number);
  }
  command.finish();
}

ModulePart::Waiting transfer_of(const NcObj& axis) {
  // A real and a virtual axis have a flag each, so both can wait at the same time.
  return axis.is_real_axis() ? ModulePart::Waiting::AxisTransfer
                             : ModulePart::Waiting::VirtualAxisTransfer;
}

/// Returns whether the command was waiting, and has stopped to.
bool take_waiting(Channel& channel, ModulePart::Waiting command) {
  Flags<ModulePart::Waiting>& pending = channel.part_waiting;
  if (!pending.has(command)) return false;
  pending.clear(command);
  return true;
}

bool try_begin_high_priority(Channel& channel, NcCmdState state, NcObj& requester) {
  NcObj& part = *channel.module_part;
  // On failure neither the requester nor the transfer has been replaced, so the command that holds
  // the part keeps its own.
  if (!try_prepare(part.high_priority, state, part.list().locks)) return false;
  channel.part.high_priority.requester = &requester;
  channel.part.transfer = &requester.extension().transfer;
  part.high_priority.queued = true;
  channel.part_queued = true;
  return true;
}

/// Returns whether it has queued one.
bool begin_waiting_high_priority(Channel& channel) {
  const Flags<ModulePart::Waiting> pending = channel.part_waiting;
  // Transfers go before a setup save, in the order of `axes()`. A flag is cleared only after its
  // command has been queued, so one that finds the part busy is tried again in a later call.
  for (NcObj* axis : channel.axes()) {
    if (pending.has(transfer_of(*axis)) &&
        try_begin_high_priority(channel, NcCmdState::Transfer, *axis)) {
      return take_waiting(channel, transfer_of(*axis));
    }
  }
  return pending.has(ModulePart::Waiting::SetupSave) &&
         try_begin_high_priority(channel, NcCmdState::SaveSetup, *channel.axis) &&
         take_waiting(channel, ModulePart::Waiting::SetupSave);
}

bool has_trace(const NcObj& part) {
  const ModuleStructure& structure = part.module_structure();
  return structure.network_initialised && structure.trace.state != TraceState::Idle;
}

void poll_trace_status(Channel& channel) {
  NcObj& part = *channel.module_part;
  std::uint32_t& countdown = channel.part.status_countdown;
  // With `cycles_per_100_ms` at 50, the next 50 calls count down and the one after them asks
  // again. If the command cannot be queued, the countdown stays at 0 and the next call tries once
  // more.
  if (countdown > 0) {
    --countdown;
  } else if (has_trace(part) && try_queue(part, NcCmdState::TraceStatus)) {
    countdown = part.mod().cycles_per_100_ms;
  }
}

void fetch_trace_data(Channel& channel) {
  ModulePart& part = channel.part;
  const TraceBuffer& buffer = part.upload.buffers[part.upload_buffer];
  // The request stays waiting until the buffer is free and its error has been reset.
  if (buffer.state != TraceBuffer::State::Free || buffer.error != 0) return;

  if (!has_trace(*channel.module_part)) {
    fail_upload(part, ErrorCode::CyclicDataTimeout);
    channel.part_waiting.clear(ModulePart::Waiting::TraceData);
  } else if (try_queue(*channel.module_part, NcCmdState::TraceDataUpload)) {
    channel.part_waiting.clear(ModulePart::Waiting::TraceData);
  }
}

void run_queued(Channel& channel) {
  const NcObj& part = *channel.module_part;
  if (part.high_priority.queued) run_high_priority(channel);
  // Without a state the command only says that the parameter trace has taken the drive.
  if (part.command.queued && part.command.state != NcCmdState::None) run_normal(channel);
  // Formed anew from both commands, since one may have ended while the other still runs.
  channel.part_queued = part.high_priority.queued || part.command.queued;
}

}  // namespace

void mod_command_execute(Channel& channel) {
  // Running commands come first: one that ends here makes room for a waiting one in the same call.
  if (channel.part_queued) run_queued(channel);

  if (channel.part_waiting.none()) return;
  if (begin_waiting_high_priority(channel)) run_high_priority(channel);
  if (channel.part_waiting.has(ModulePart::Waiting::TraceStatus)) poll_trace_status(channel);
  if (channel.part_waiting.has(ModulePart::Waiting::TraceData)) fetch_trace_data(channel);
}

void request_transfer(NcObj& axis, StartTime start) {
  // Guards the flags and the command that `mod_command_execute` changes under the same lock.
  const CriticalSection section{axis.list().locks.variables};
  Channel& channel = axis.drive_channel();
  // If the part is busy, the transfer waits under its axis's flag. If it is free but `start` does
  // not ask for `AtOnce`, the transfer is queued and the next `mod_command_execute` runs it.
  if (!try_begin_high_priority(channel, NcCmdState::Transfer, axis)) {
    channel.part_waiting.set(transfer_of(axis));
  } else if (start == StartTime::AtOnce) {
    run_high_priority(channel);
  }
}

void drop_waiting_module_commands(Channel& channel) {
  for (NcObj* axis : channel.axes()) {
    // `take_waiting` clears the flag, so no transfer is ended twice. A command that is already
    // queued is not touched and ends in the usual way.
    if (take_waiting(channel, transfer_of(*axis))) end_transfer(*axis, true);
  }
  if (take_waiting(channel, ModulePart::Waiting::SetupSave)) end_setup_save(*channel.axis, true);
}

}  // namespace kvx10::nc
