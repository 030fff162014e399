/// The commands of a channel's module part. The idle task carries them out; the NC task only hands
/// them over and collects their end.
#pragma once

#include "core/commands/queues.hpp"

namespace kvx10::nc {

struct Channel;
struct NcObj;

/// In the NC task class, under `Locks::variables`.
void mod_command_execute(Channel& channel);

/// Has the transfer that an axis has filled in carried out, as soon as the module part is free.
void request_transfer(NcObj& axis, StartTime start);

/// Ends the transfers and the save that are still waiting for their turn, as failed.
void drop_waiting_module_commands(Channel& channel);

}  // namespace kvx10::nc
