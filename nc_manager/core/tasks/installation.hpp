/// Installs and deletes the tasks that run in the controller's task classes.
#pragma once

#include <cstdint>

#include <kvx10/error_record.hpp>
#include <kvx10/nc_services.hpp>

#include "core/records/tasks.hpp"

namespace kvx10::nc {

struct NcMod;

/// Makes `slot.function` run at the begin of every cycle of the class. Logs why it could not.
[[nodiscard]] bool install_in_task_class(const NcList& list, NcTaskSlot& slot,
                                         std::uint8_t task_class);

/// Does nothing for a slot without a task.
void nc_task_delete(const NcList& list, NcTaskSlot& slot);

/// The cycle time and the tolerance of a class in which the NC task or a software drive may run.
/// An error has been logged.
[[nodiscard]] ErrorCode nc_get_taskclass_info(std::uint8_t task_class, std::uint32_t& cycle_us,
                                              std::uint32_t& max_cycle_us);

/// Gives the manager a task in that class, unless it has one. The caller then says in
/// `list.tasks.of_class()` what the task is to do.
[[nodiscard]] bool install_mc_taskclass_function(NcList& list, std::uint8_t task_class,
                                                 ErrorRecord& error);

/// Decides which class exchanges the library's cyclic data of a channel, and installs it.
/// `task_class` becomes 0 for the NC task class.
[[nodiscard]] bool init_mc_taskclass_function(NcMod& mod, std::uint8_t channel, ErrorRecord& error,
                                              std::uint8_t& task_class);

/// Idle task: has a caller's function called in every cycle of a class. The first one stays.
void install_task_class_hook(NcList& list, TaskClassHookRequest& request, ErrorRecord& error);

}  // namespace kvx10::nc
