/*
 * Drives the trace objects from the NC task, once per call for each object. Start and trigger bits
 * are switched in the cyclic requests to the drives, with the network command as a small state
 * machine that goes from the start bit to the trigger bit. Longer work goes to the idle task, and
 * its end is collected here together with its errors. Stop and status requests wait as pending
 * flags until the object can take another command. An object with nothing to do is passed over
 * before the lock is taken.
 */
#include "core/commands/trace_commands.hpp"

#include <utility>

#include "core/commands/hand_over.hpp"
#include "core/commands/queues.hpp"
#include "core/errors/error_records.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint8_t trace_bits = CycParSlot::trace_start_bit | CycParSlot::trace_trigger_bit;

// Returns null for an entry without an object, which the callers have to expect.
Channel* channel_of(const TraceDriveEntry& drive) {
  const NcObj* part = own(drive.object.get());
  return part != nullptr ? &part->drive_channel() : nullptr;
}

/// Changes the request that stands in the slot, and all later ones.
void switch_bits(const TraceDriveEntry& drive, std::uint8_t bits, bool on) {
  Channel* channel = channel_of(drive);
  if (channel == nullptr) return;
  for (std::uint8_t* code : {&channel->cyclic.trace_bits, &channel->to_drive.request.code}) {
    *code = static_cast<std::uint8_t>(on ? *code | bits : *code & ~bits);
  }
}

// The trigger drive is kept apart from the other drives, so it is switched only when asked for.
void switch_bits(const TraceRun& run, std::uint8_t bits, bool on, bool also_trigger_drive) {
  for (const TraceDriveEntry& drive : slice(std::span{run.drives}, 0, run.drive_count)) {
    switch_bits(drive, bits, on);
  }
  if (also_trigger_drive) switch_bits(run.trigger_drive, bits, on);
}

void mutrc_obj_network_command_reset_bits(TraceRun& run) {
  switch_bits(run, trace_bits, false, true);
  run.network_command = TraceNetworkCommand::None;
}

// Moves on to waiting for the trigger. As one network command runs per call, the trigger bit
// follows in a later call at the earliest.
void mutrc_obj_network_command_set_start_bit(TraceRun& run) {
  switch_bits(run, CycParSlot::trace_start_bit, true, true);
  run.network_command = TraceNetworkCommand::SetTriggerBit;
}

// Runs again in every call until the trigger drive reports its trigger, because the early return
// leaves the network command as it is. Without a trigger drive there is nothing to wait for, and
// the bits are set at once.
void mutrc_obj_network_command_set_trigger_bit(ParTraceRecord& record) {
  TraceRun& run = record.run;
  const Channel* trigger = channel_of(run.trigger_drive);
  if (trigger != nullptr && !trigger->status.word().has(StatusBit::TraceTriggered)) return;

  // With a delay, the trigger drive waits for the network like the others, so all begin together.
  const bool trigger_drive_waits =
      run.drive_count > 0 && record.shared.configuration.NetTriggerDelay > 0.0F;
  // With two drives and a delay of 0.0, only those two receive the bit, as the trigger drive has
  // already triggered by itself. With a delay of 0.001 it receives the bit too.
  switch_bits(run, CycParSlot::trace_trigger_bit, true, trigger_drive_waits);
  run.network_command = TraceNetworkCommand::None;
}

void run_network_command(ParTraceRecord& record) {
  switch (record.run.network_command) {
    case TraceNetworkCommand::ResetBits: mutrc_obj_network_command_reset_bits(record.run); break;
    case TraceNetworkCommand::SetStartBit:
      mutrc_obj_network_command_set_start_bit(record.run);
      break;
    case TraceNetworkCommand::SetTriggerBit:
      mutrc_obj_network_command_set_trigger_bit(record);
      break;
    case TraceNetworkCommand::None: break;
  }
}

// Gives up the drives once the status no longer needs polling. The owner is stored as channel + 1
// so that 0 can mean nobody: channel 0 is entered as 1. An object that is not the owner changes
// nothing.
void release_drives_if_over(NcObj& object) {
  NcList& list = object.list();
  ParTraceControl& control = list.trace_control;
  const bool still_running = object.trace_record().run.pending.has(TracePending::PollStatus);
  if (still_running || control.owner != object.channel + 1) return;
  control.owner = 0;
  control.stop_requested = false;
  if (&object == control.diagnostics_object) {
    list.parameter_trace_record.shared.State = TraceState::Idle;
  }
}

void run_command(NcObj& object) {
  Command& command = object.command;
  ParTraceRecord& record = object.trace_record();
  // Hands the command to the idle task and returns here in each call until that task is through.
  // Nothing below may run earlier, as it uses what the task leaves in the record.
  if (!idle_task_is_through(command, record.run.error, [&] {
        return post_for_command(object.list(), idle::ParameterTrace{&object});
      })) {
    return;
  }
  // Takes the current error and moves the next one up. With errors A and B waiting, A is entered
  // now, B becomes the current error, and the place for the next one is empty.
  const ErrorRecord error =
      std::exchange(record.run.error, std::exchange(record.run.next_error, {}));
  if (!error.empty()) write_err_rec(*own(record.error_target.get()), error);
  // Only now may a block that waits for the outcome look for the record that explains it.
  if (std::exchange(record.storage_failed, false)) record.shared.storage.DatObjError = true;
  // Reset only after the error has been written, since this command's error may belong to a
  // different object.
  record.error_target = &object;
  release_drives_if_over(object);
  command.finish();
}

// A stop is tried before a status poll. Its flag is cleared only once the command is queued, so a
// busy object just delays it to a later call.
void queue_pending_commands(NcObj& object) {
  ParTraceRecord& record = object.trace_record();
  TraceRun& run = record.run;
  if (run.pending.has(TracePending::Stop) && try_queue(object, NcCmdState::TraceStop)) {
    run.pending.clear(TracePending::Stop);
  }
  if (!run.pending.has(TracePending::PollStatus)) return;
  // With a poll period of 5, five calls count down to 0 and the sixth queues the next poll. If the
  // object is busy then, the counter stays at 0 and the next call tries again.
  if (run.poll_countdown > 0) {
    --run.poll_countdown;
  } else if (try_queue(object, NcCmdState::TraceStatus)) {
    run.poll_countdown = record.poll_period;
  }
}

/// Out of line: a trace object that has nothing to do, as in almost every cycle, then costs its
/// test alone and saves no registers.
[[gnu::noinline]] void run_trace_work(NcObj& object) {
  ParTraceRecord& record = object.trace_record();
  const CriticalSection section{object.list().locks.variables};
  run_network_command(record);
  if (object.command.queued) run_command(object);
  // Comes last, so a command that has just ended can make room for a pending one in the same call.
  queue_pending_commands(object);
}

void mutrc_obj_command_execute(NcObj& object) {
  const TraceRun& run = object.trace_record().run;
  const bool is_quiet = !object.command.queued && run.pending.none() &&
                        run.network_command == TraceNetworkCommand::None;
  if (!is_quiet) run_trace_work(object);
}

}  // namespace

// The parameter trace object is always served, the diagnostics object only while there is one.
void mutrc_command_execute(NcList& list) {
  mutrc_obj_command_execute(list.parameter_trace);
  if (NcObj* object = list.trace_control.diagnostics_object) mutrc_obj_command_execute(*object);
}

}  // namespace kvx10::nc
