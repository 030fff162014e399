/// What the manager's tasks do in a cycle, the NC task aside.
#pragma once

namespace kvx10::nc {

/// In a class other than the NC task class. The argument is the class's `TaskClassWork`.
void mc_cyc_us_task_TK_begin_funct(void* work);

/// Serves a commissioning tool. The argument is the `NcList`.
void nc_link_task_TK_begin_funct(void* list);

}  // namespace kvx10::nc
