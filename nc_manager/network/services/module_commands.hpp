/// The commands of a drive channel's module part, as the idle task carries them out. Each leaves
/// its error in the command's outcome.
#pragma once

namespace kvx10::nc {

struct NcList;
struct NcMod;
struct NcObj;

/// Idle message 6: runs and ends every command in the high-priority FIFO. A long service calls it
/// with its `mod` between requests, so that it holds up no transfer.
void rzt_hprio_command_execute(NcList& list, NcMod* mod = nullptr);

/// Idle message 15: a data-block upload.
void rzt_hprio_command_not_in_fifo_execute(NcObj& module_part);

/// Idle message 3: a command for the drive's own trace.
void rzt_command_execute(NcObj& module_part);

}  // namespace kvx10::nc
