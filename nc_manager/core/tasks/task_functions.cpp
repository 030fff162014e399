#include "core/tasks/task_functions.hpp"

#include "core/idle/messages.hpp"
#include "core/records/records.hpp"
#include "network/net_cycle/net_cycle.hpp"
#include "network/software_drive/extra_task.hpp"
#include "services/services.hpp"

namespace kvx10::nc {
namespace {

void have_link_set_up(NcList& list) {
  list.tasks.link_init_posted = true;
  list.status.link_fifo_status = post(list, idle::InitLink{});
  if (list.status.link_fifo_status != platform::status::ok) {
    list.status.link_status = NcStatus::LinkMessageRefused;
    list.status.link_request = 0;
  }
}

}  // namespace

void mc_cyc_us_task_TK_begin_funct(void* work_argument) {
  const auto& work = *static_cast<TaskClassWork*>(work_argument);
  NcList& list = *work.list;
  if (work.serves_software_drive) extra_GDV_task_TK_begin_funct(list);
  call(work.installed, work.number);
  if (work.serves_net_cyc) NcNetCyc_Global_Funct(list, work.number);
  if (work.serves_cyclic_data) call(list.cyclic_data, work.number);
  if (work.serves_software_drive) extra_GDV_task_run_drive(list);
}

void nc_link_task_TK_begin_funct(void* list_argument) {
  auto& list = *static_cast<NcList*>(list_argument);
  if (list.broadcast_download) return;
  if (has_nc_link(list)) {
    nclink_cmd_tst(list);
  } else if (list.status.link_request == 1 && !list.tasks.link_init_posted) {
    have_link_set_up(list);
  }
}

}  // namespace kvx10::nc
