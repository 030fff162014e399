/// Runs a software drive in a task class of its own, faster than the NC task class.
#pragma once

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;

Result<> extra_GDV_task_install(NcList& list);

/// Before the library's functions of that class: takes the time and copies the couplings.
void extra_GDV_task_TK_begin_funct(NcList& list);

/// After them: one cycle of the drive.
void extra_GDV_task_run_drive(NcList& list);

}  // namespace kvx10::nc
