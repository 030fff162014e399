/// The two command queues of a drive channel, which its axis and its virtual axis share.
///
/// The channel has one parameter slot, so one command runs at a time. A high-priority command goes
/// ahead of normal ones, and also between two entries of a running list.
#pragma once

#include <cstdint>

#include "core/platform/locks.hpp"
#include "core/records/command.hpp"

namespace kvx10::nc {

struct Channel;
struct NcObj;

enum class StartTime : std::uint8_t {
  NextCycle,
  AtOnce,  ///< If the channel is free. Only for a caller in the NC task class.
};

/// Takes the busy byte for a command that no action has asked for.
[[nodiscard]] inline bool try_prepare(Command& command, NcCmdState state, const Locks& locks) {
  if (command.busy || !sem_alloc(command.busy, locks)) return false;
  command.state = state;
  command.request = {};
  return true;
}

// The caller has the busy byte and has filled the command in.
void queue_command(NcObj& object, StartTime start);
void queue_high_priority_command(NcObj& object, StartTime start);

/// Queues a normal command that no action has asked for, if the object is free.
bool try_queue(NcObj& object, NcCmdState state);

/// NC task, under `Locks::variables`: one step of whatever runs. At most two commands of each queue
/// end in a cycle.
void run_command_queues(Channel& channel);

}  // namespace kvx10::nc
