// The entries that the controller's loader calls.

#include <kvx10/platform/module_entries.hpp>

#include "core/lifecycle/list_element.hpp"
#include "core/lifecycle/phases.hpp"
#include "core/records/records.hpp"
#include "core/tasks/installation.hpp"
#include "network/setup.hpp"
#include "services/services.hpp"

namespace kvx10::nc {
namespace {

PhaseOutcome run_phase(int phase) {
  if (phase == 0) return nc_man_init_sys1();
  return phase == 1 ? nc_man_init_sys2() : PhaseOutcome::Done;
}

void delete_tasks(NcList& list) {
  nc_task_delete(list, list.tasks.link);
  nc_task_delete(list, list.tasks.cyclic);
  nc_task_delete(list, list.tasks.idle);
  shut_down_network(list);
  for (TaskClassWork& work : list.tasks.classes) nc_task_delete(list, work.slot);
  shut_down_services(list);
}

}  // namespace
}  // namespace kvx10::nc

int nc_man_init(int phase) {
  using namespace kvx10;
  const nc::PhaseOutcome outcome = nc::run_phase(phase);
  if (outcome != nc::PhaseOutcome::Done) {
    const bool is_error = outcome == nc::PhaseOutcome::Aborted;
    nc::log_start_failure(NcStatus::StartAborted, nc_software_id,
                          is_error ? nc::Severity::Error : nc::Severity::Warning);
    nc::reset_nc_list_ele();
  }
  return 0;
}

// The drives are not stopped, and the records stay, as others may still hold pointers into them.
int nc_man_exit() {
  using namespace kvx10;
  nc::NcList* list = nullptr;
  if (nc::get_p_nc_list(list) == NcStatus::Ok) {
    nc::delete_tasks(*list);
    nc::withdraw_nc_list_ele();
  }
  return 0;
}
