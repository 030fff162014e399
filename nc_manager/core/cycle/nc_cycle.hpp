/// The NC task: what happens at the begin of every cycle of the NC task class. Nothing in it waits
/// or allocates.
#pragma once

namespace kvx10::nc {

/// The argument is the `NcList`.
void nc_appl_task_TK_begin_funct(void* list);

}  // namespace kvx10::nc
