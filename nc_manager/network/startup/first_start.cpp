#include "network/startup/first_start.hpp"

#include <kvx10/platform/anchor.hpp>

#include "core/trace/net_trace.hpp"
#include "network/coupling/system_time.hpp"
#include "network/net_cycle/installation.hpp"
#include "network/powerlink/interfaces.hpp"
#include "network/software_drive/interfaces.hpp"
#include "network/startup/identification.hpp"

namespace kvx10::nc {

void examine_controller(NcList& list) {
  trace_global_info(list, TraceInfo::ManagerModuleLength,
                    load_be<std::uint32_t>(list.own_module, offsetof(ModuleHeader, length)));
  trace_global_info(list, ParId::ModuleVersion, list.version);
  trace_module_date(list.modules.front(), TraceScope::Global, list.own_module);
  trace_global_info(list, TraceInfo::TaskClass, list.task_class);
  trace_global_info(list, TraceInfo::CycleTime, list.cycle_us);
  trace_global_info(list, TraceInfo::MaxCycleTime, list.max_cycle_us);
  trace_global_info(
      list, TraceInfo::RuntimeVersion,
      load_le<std::uint32_t>(bytes_of(platform::GetRpsAnchorAddress(0)->runtime_version)));
  if (list.functions.siosGetTickUsec) {
    trace_global_info(list, TraceInfo::SchedulerTick, list.functions.siosGetTickUsec());
  }
  if (list.net.coupling.system_time_unavailable && list.task_class == 1) {
    nwc_init_tc1_output_synchron(list);
  }
}

void bind_interfaces(NcList& list) {
  GDV_NcCfg_SpecialPar_Info(list);
  for (PlkIfRecord& interface : list.net.powerlink.interfaces) {
    drop_on_failure(drives_on(list, InterfaceKind::Powerlink, interface.index),
                    nc_net_if_init(list, interface));
  }
  install_net_cyc_tasks(list);
  start_software_drives(list);
}

}  // namespace kvx10::nc
