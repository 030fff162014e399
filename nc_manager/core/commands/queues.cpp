/*
 * Puts commands into the normal or the high-priority queue of a channel and steps them, either
 * from the cycle or directly on queuing. A command that answers Busy keeps its turn and is called
 * again. The two queues meet in pass_active: step_normal sets it, and high-priority commands are
 * held back until the normal one ends or clears it.
 */
#include "core/commands/queues.hpp"

#include "core/commands/execution.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

// A normal command that has begun goes on while pass_active is set, even if high-priority ones
// wait. Without it they must be through first.
bool normal_may_run(const Channel& channel) {
  return channel.normal.count > 0 && (channel.pass_active || channel.high_priority.count == 0);
}

bool high_priority_may_run(const Channel& channel) {
  return channel.high_priority.count > 0 && !channel.pass_active;
}

/// Runs the command whose turn it is. Once it has ended, the turn passes to the other axis.
Progress step(Channel& channel, CommandQueue& queue, Command NcObj::*command,
              Progress (*execute)(NcObj&)) {
  // The turn may stand on an axis with nothing queued, so it moves to the other. This relies on a
  // count above zero.
  if (!(channel.next_of(queue).*command).queued) queue.virtual_axis_next = !queue.virtual_axis_next;
  NcObj& object = channel.next_of(queue);
  if (execute(object) == Progress::Busy) return Progress::Busy;
  (object.*command).finish();
  --queue.count;
  queue.virtual_axis_next = &object == channel.axis;
  return Progress::Ended;
}

Progress step_normal(Channel& channel) {
  // Set before the call, because the command itself may clear it to let high-priority commands in.
  channel.pass_active = true;
  const Progress progress = step(channel, channel.normal, &NcObj::command, command_execute);
  if (progress == Progress::Ended) channel.pass_active = false;
  return progress;
}

Progress step_high_priority(Channel& channel) {
  return step(channel, channel.high_priority, &NcObj::high_priority, hprio_command_execute);
}

/// Returns whether the command is the only one in its queue.
bool enqueue(CommandQueue& queue, Command& command) {
  // A command that is queued already must not count twice, since its end takes off only one.
  if (!command.queued) ++queue.count;
  command.queued = true;
  return queue.count == 1;
}

}  // namespace

void queue_command(NcObj& object, StartTime start) {
  const CriticalSection section{object.list().locks.variables};
  if (!object.is_axis()) {
    object.command.queued = true;
    if (object.type == NcObjectType::ModulePart) object.drive_channel().part_queued = true;
    return;
  }
  Channel& channel = object.drive_channel();
  const bool alone = enqueue(channel.normal, object.command);
  // With a second command in the queue, the step could run that one instead, hence the test for
  // being alone.
  if (alone && start == StartTime::AtOnce && normal_may_run(channel)) step_normal(channel);
}

void queue_high_priority_command(NcObj& object, StartTime start) {
  const CriticalSection section{object.list().locks.variables};
  Channel& channel = object.drive_channel();
  const bool alone = enqueue(channel.high_priority, object.high_priority);
  if (alone && start == StartTime::AtOnce && high_priority_may_run(channel)) {
    step_high_priority(channel);
  }
}

bool try_queue(NcObj& object, NcCmdState state) {
  if (!try_prepare(object.command, state, object.list().locks)) return false;
  queue_command(object, StartTime::NextCycle);
  return true;
}

void run_command_queues(Channel& channel) {
  constexpr int commands_per_cycle = 2;
  // If a normal command ends while high-priority ones wait, this condition turns false and the
  // second loop runs them in the same cycle.
  for (int i = 0; i < commands_per_cycle && normal_may_run(channel); ++i) {
    if (step_normal(channel) == Progress::Busy) break;
  }
  for (int i = 0; i < commands_per_cycle && high_priority_may_run(channel); ++i) {
    if (step_high_priority(channel) == Progress::Busy) break;
  }
}

}  // namespace kvx10::nc
