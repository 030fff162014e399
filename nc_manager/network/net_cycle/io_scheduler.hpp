/// The task that runs NetCyc in every tick of the platform's I/O scheduler.
///
/// No data point is copied that often, so the task moves the parameter slots and the status words
/// between the channels and the scheduler's images itself.
#pragma once

#include <cstdint>

#include <kvx10/platform/kernel.hpp>

namespace kvx10::nc {

struct IoSchedulerLink;
struct NcList;

inline constexpr const char* scheduler_task_name = "Kvx10NetCycSIOS";

/// Null when the platform lacks one of the scheduler's functions.
IoSchedulerLink* NcNetCyc_SIOS_GetYrFunct();

// The following functions need that link. Those that fail have logged why.

[[nodiscard]] bool read_scheduler_tick(NcList& list);
[[nodiscard]] bool NcNetCyc_SIOS_TaskInstall(NcList& list);

/// Creates a task whose argument is `list`, so many priorities above those of a class's programs.
[[nodiscard]] bool create_task_beside_class(NcList& list, const char* name, std::uint8_t task_class,
                                            int priority_offset, platform::TaskBody body,
                                            platform::TaskId& task);

/// Does nothing when there is no such task.
void remove_scheduler_task(NcList& list);

}  // namespace kvx10::nc
