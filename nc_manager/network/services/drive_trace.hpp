/// Runs the trace that a drive channel records by itself. For the idle task.
#pragma once

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct InternalParList;
struct NcObj;

/// Carries out the module part's normal command.
Result<> run_drive_trace_command(NcObj& module_part);

/// Writes the entries from the list's index on. A warning goes into the object and stops nothing.
Result<> rzt_init_execute(NcObj& object, InternalParList& list);

}  // namespace kvx10::nc
