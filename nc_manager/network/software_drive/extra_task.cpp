#include "network/software_drive/extra_task.hpp"

#include "core/platform/log.hpp"
#include "core/records/records.hpp"
#include "core/tasks/installation.hpp"
#include "network/coupling/copy.hpp"
#include "network/coupling/system_time.hpp"

namespace kvx10::nc {
namespace {

Result<> bind_system_time(NcList& list, ExtraGdvTask& task) {
  if (list.net.coupling.system_time_unavailable) return {};
  const std::uint8_t task_class = task.drive->task_class;
  const platform::Status status = list.net.powerlink.functions.plCECreate(
      system_time_point, &task.time_us, task_class, task.time_point);
  if (status == platform::status::ok) return {};
  log_entry(LogNumber::Error, 0, Severity::Information,
            formatted("plCECreate(%s)=%u for tc_no=%u", system_time_point, status, task_class));
  return ErrorCode::GdvInitFailed;
}

}  // namespace

Result<> extra_GDV_task_install(NcList& list) {
  ExtraGdvTask& task = list.net.software.extra_task;
  if (const Result<> bound = bind_system_time(list, task); !bound) return bound;
  ErrorRecord error;
  if (!install_mc_taskclass_function(list, task.drive->task_class, error)) return error;

  TaskClassWork& work = list.tasks.of_class(task.drive->task_class);
  work.serves_software_drive = work.serves_cyclic_data = true;
  return {};
}

void extra_GDV_task_TK_begin_funct(NcList& list) {
  ExtraGdvTask& task = list.net.software.extra_task;
  nw_coupling_timestamp_function(list, task.drive->task_class, task.time_us);
  nw_coupling_copy_function(list, task.drive->task_class);
}

void extra_GDV_task_run_drive(NcList& list) {
  if (const auto cyclic = list.net.software.extra_task.drive->cyclic) cyclic();
}

}  // namespace kvx10::nc
