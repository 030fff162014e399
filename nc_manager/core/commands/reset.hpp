/// What becomes of a drive's commands, and of the parameters that it was sent, when its network
/// goes down.
#pragma once

namespace kvx10::nc {

struct Channel;
struct NcMod;
struct NcObj;

/// Drops the commands that the NC task runs. Those that the idle task has are left to end.
void ResetCommandNcMod(NcMod& mod);

/// Whether a command is still to end after `ResetCommandNcMod`.
[[nodiscard]] bool TestCommandNcMod(NcMod& mod);

/// For network phases 0 and 1: empties the channel's queues, clears the movement marks of its axes
/// and resets its cyclic parameter channel. The caller holds `Kvx10GlVarCritS`.
void reset_command_channel(Channel& channel);

/// Marks every parameter group of an axis as not sent.
void DeleteInitStatusAxObj(NcObj& object);

/// The same for all axes of a drive; its virtual axes are also switched off.
void NetworkInit_ResetUserStatusNcMod(NcMod& mod);

}  // namespace kvx10::nc
