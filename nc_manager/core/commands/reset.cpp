/*
 * Drops or marks the commands of a drive and then reports, call by call, whether some are still to
 * end. ResetCommandNcMod comes first: it drops queued axis commands and leaves a reset_requested
 * or keep_busy mark on those it cannot drop. TestCommandNcMod then follows these marks until
 * nothing is pending. The remaining functions clear the state of a channel and the record of which
 * parameter groups were sent.
 */
#include "core/commands/reset.hpp"

#include <utility>

#include "core/channels/cyclic.hpp"
#include "core/commands/module_commands.hpp"
#include "core/commands/parameter_groups.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

void drop(Command& command, CommandQueue& queue) {
  command.unqueue();
  // The count may already have been set to zero by TestCommandNcMod or reset_command_channel, and
  // must not go below it.
  if (queue.count > 0) --queue.count;
}

/// A command that is not queued yet is still in the hands of an action, and is dropped once it is.
void ResetCommand(Command& command, CommandQueue& queue) {
  if (!command.busy) return;
  if (command.queued) {
    drop(command, queue);
  } else {
    command.reset_requested = true;
  }
}

void ResetCommandModObj(Command& command) {
  // A queued command is not taken out here, unlike one of an axis. It is marked keep_busy and
  // counts as pending for as long as it stays queued.
  if (command.busy) (command.queued ? command.keep_busy : command.reset_requested) = true;
}

// Pending means that the action has not queued the command yet. The first call that finds it
// queued takes it out and answers false.
bool TestCommand(Command& command) {
  if (!command.reset_requested) return false;
  if (!command.queued) return true;
  command.unqueue();
  return false;
}

// TestCommand has to come first, as it may take the command out of the queue before the flag is
// read.
bool TestCommandModObj(Command& command) { return TestCommand(command) || command.queued; }

/// The low three digits tell how far the command has come, the others which one it is.
void trace_pending(NcObj& object, Command& command, TraceInfo code) {
  const std::uint32_t marks = (command.queued ? 1U : 0U) | (command.reset_requested ? 2U : 0U) |
                              (command.keep_busy ? 4U : 0U);
  // A state of value 12 that is queued and marked keep_busy gives 12 * 1000 + 1 + 4 = 12005.
  const std::uint32_t value = 1000U * to_underlying(command.state) + marks;
  // The test is repeated while commands are pending, so only a changed value is traced.
  if (std::exchange(command.last_traced, value) == value) return;
  write_info_net_trace_pardat4B(object.mod(), TraceScope::Object, object.type, object.channel, code,
                                value);
}

bool is_pending(NcObj& object, Command& command, TraceInfo code) {
  const bool pending = object.is_axis() ? TestCommand(command) : TestCommandModObj(command);
  if (pending) trace_pending(object, command, code);
  return pending;
}

/// Frees what a dropped command would have freed at its end.
void forget_dropped_commands(NcObj& axis) {
  AxisCycle& cycle = axis.cycle();
  cycle.marks = {};
  axis.extension().stop = {};
  if (cycle.sequence.busy) fail_sequence(axis);
  // The queued read is gone, so the status goes back to the request for it.
  if (cycle.homing == HomingStatus::ReadQueued) cycle.homing = HomingStatus::ReadRequested;
}

}  // namespace

void ResetCommandNcMod(NcMod& mod) {
  const CriticalSection section{mod.list->locks.variables};
  for (Channel& channel : mod.channels) {
    for (NcObj* axis : channel.axes()) {
      if (!axis->enabled) continue;
      ResetCommand(axis->command, channel.normal);
      ResetCommand(axis->high_priority, channel.high_priority);
    }
    abandon_service_request(*channel.axis);
    drop_waiting_module_commands(channel);
    if (NcObj& part = *channel.module_part; part.enabled) {
      ResetCommandModObj(part.command);
      ResetCommandModObj(part.high_priority);
    }
  }
}

bool TestCommandNcMod(NcMod& mod) {
  const CriticalSection section{mod.list->locks.variables};
  bool pending = false;
  for (NcObj& object : mod.objects) {
    // Both tests must run for each object, because they also unqueue commands; a short-circuiting
    // "or" would skip some.
    pending |= is_pending(object, object.command, TraceInfo::PendingCommand);
    pending |= is_pending(object, object.high_priority, TraceInfo::PendingHighPriorityCommand);
  }
  // TestCommand unqueues without adjusting the counts, so they are set to zero here.
  for (Channel& channel : mod.channels) channel.normal.count = channel.high_priority.count = 0;
  return pending;
}

void reset_command_channel(Channel& channel) {
  channel.normal.count = channel.high_priority.count = 0;
  channel.pass_active = false;
  channel.error = {};
  channel.net.net_cyc.active = false;
  for (NcObj* axis : channel.axes()) {
    // A command with a reset request keeps its queued mark, by which TestCommand sees that the
    // action has let go of it.
    if (!axis->command.reset_requested) axis->command.unqueue();
    if (!axis->high_priority.reset_requested) axis->high_priority.unqueue();
    forget_dropped_commands(*axis);
  }
  abandon_service_request(*channel.axis);
  cyc_par_reset(channel);
}

void DeleteInitStatusAxObj(NcObj& object) {
  for (const ParameterGroup& group : parameter_groups()) mark_group_not_done(object, group);
}

void NetworkInit_ResetUserStatusNcMod(NcMod& mod) {
  for (NcObj& object : mod.axes()) {
    DeleteInitStatusAxObj(object);
    if (object.is_virtual_axis()) object.axis().simulation.on = object.axis().controller.on = false;
  }
}

}  // namespace kvx10::nc
