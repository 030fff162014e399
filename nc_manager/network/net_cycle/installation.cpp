#include "network/net_cycle/installation.hpp"

#include <algorithm>
#include <bit>

#include "core/tasks/installation.hpp"
#include "network/drives.hpp"
#include "network/net_cycle/io_scheduler.hpp"
#include "network/powerlink/names.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint8_t default_factor = 2;
constexpr const char* install_error_text = "Kvx10NetCycSIOS: Install error";

std::uint8_t configured_factor(Flags<ManagerFlag> flags) {
  constexpr std::uint32_t mask = to_underlying(ManagerFlag::NetCycFactor);
  const auto factor = static_cast<std::uint8_t>((flags.word() & mask) >> std::countr_zero(mask));
  return factor != 0 ? factor : default_factor;
}

struct ServingTask {
  std::uint8_t task_class;
  std::uint32_t cycle_us;
};

/// NetCyc belongs in the task after which the interface's outputs leave.
Result<ServingTask> choose_task(const NcList& list, const PlkIfRecord& interface) {
  ServingTask task{interface.output_task_class, 0};
  if (task.task_class == on_io_scheduler) {
    const bool nc_task_will_do = list.cycle_us == interface.cycle_us && list.max_cycle_us == 0 &&
                                 list.net.net_cyc.factor != 1;
    return nc_task_will_do ? ServingTask{list.task_class, list.cycle_us}
                           : ServingTask{on_io_scheduler, list.net.net_cyc.tick_us};
  }
  const char* name = interface_name(list, interface);
  if (task.task_class > list.task_class) {
    log_error(name, task.task_class);
    log_error("ATOCtaskclass > NC manager task class", task.task_class);
    return error_of(ErrorCode::OutputTaskClassTooHigh, list.task_class);
  }
  if (const auto failed = platform::GetTaskclassCycleTime(task.task_class, task.cycle_us)) {
    return stack_failure(name, "GetTaskclassCycleTime(ATOCtaskclass) (see info)",
                         ErrorCode::CycleTimeUnreadable, failed);
  }
  return task;
}

/// Logs how the cycles relate, the longer one first.
bool task_fits_bus(const char* name, const PlkIfRecord& interface, ServingTask task) {
  const std::uint32_t multiplexed_us = interface.cycle_us * interface.prescale;
  if (!cycles_fit(multiplexed_us, task.cycle_us)) {
    log_warning(formatted(multiplexed_us < task.cycle_us ? "%s: NetCyc_Cycle/PLK_MUX_Cycle NOT OK"
                                                         : "%s: PLK_MUX_Cycle/NetCyc_Cycle NOT OK",
                          name),
                task.task_class);
    return false;
  }
  const bool bus_is_faster = interface.cycle_us < task.cycle_us;
  if (!cycles_fit(interface.cycle_us, task.cycle_us)) {
    log_warning(formatted(bus_is_faster ? "%s: NetCyc_Cycle/PLK_Cycle NOT OK"
                                        : "%s: PLK_Cycle/NetCyc_Cycle NOT OK",
                          name),
                task.task_class);
    return false;
  }
  log_info(
      formatted(bus_is_faster ? "%s: NetCyc_Cycle/PLK_Cycle OK" : "%s: PLK_Cycle/NetCyc_Cycle OK",
                name),
      task.task_class);
  return true;
}

const char* task_name(NcList& list, std::uint8_t task_class) {
  if (task_class == on_io_scheduler) return scheduler_task_name;
  return (task_class == list.task_class ? list.tasks.cyclic : list.tasks.of_class(task_class).slot)
      .name.data();
}

Result<> install_on_scheduler(NcList& list) {
  if (!NcNetCyc_SIOS_TaskInstall(list)) {
    log_error(install_error_text);
    return ErrorCode::CyclicDataTaskFailed;
  }
  log_info("Kvx10NetCycSIOS: Install OK", list.net.net_cyc.tick_us);
  return {};
}

Result<> install_in_class(NcList& list, std::uint8_t task_class) {
  ErrorRecord error;
  if (!install_mc_taskclass_function(list, task_class, error)) return error;
  list.tasks.of_class(task_class).serves_net_cyc = true;
  return {};
}

}  // namespace

bool configure_net_cyc(NcList& list) {
  NetworkNetCyc& net_cyc = list.net.net_cyc;
  if (list.flags.has(ManagerFlag::NoIoScheduler) || !list.net.powerlink.functions.plGetNodeInfo) {
    return true;
  }
  net_cyc.scheduler = NcNetCyc_SIOS_GetYrFunct();
  if (net_cyc.scheduler == nullptr) return true;

  net_cyc.factor = configured_factor(list.flags);
  net_cyc.enabled = list.flags.has(ManagerFlag::ForceNetCyc) || list.has_library();
  net_cyc.checks_cycles = net_cyc.enabled || list.config.settings.parallel_cam_transfer;
  if (!net_cyc.checks_cycles || read_scheduler_tick(list)) return true;
  log_error(install_error_text);
  return false;
}

Result<> nc_net_if_init_nc_net_cyc(NcList& list, PlkIfRecord& interface) {
  NetworkNetCyc& net_cyc = list.net.net_cyc;
  if (!net_cyc.checks_cycles) return {};
  const auto task = choose_task(list, interface);
  const char* name = interface_name(list, interface);
  if (!task || !task_fits_bus(name, interface, *task)) return task.error();

  interface.net_cyc_us = task->cycle_us;
  log_info(formatted("%s: NetCyc handled by %s", name, task_name(list, task->task_class)),
           task->task_class);
  if (task->task_class != list.task_class) net_cyc.task_classes.add(task->task_class);
  for (NcMod& mod : drives_on(list, InterfaceKind::Powerlink, interface.index)) {
    mod.net.net_cyc.enabled = net_cyc.enabled && mod.is_real();
    mod.net.net_cyc.task_class = task->task_class;
  }
  return {};
}

void install_net_cyc_tasks(NcList& list) {
  for (std::uint8_t task_class = on_io_scheduler; task_class < list.task_class; ++task_class) {
    if (!list.net.net_cyc.task_classes.has(task_class)) continue;
    const Result<> installed = task_class == on_io_scheduler ? install_on_scheduler(list)
                                                             : install_in_class(list, task_class);
    for (NcMod& mod : list.modules) {
      if (installed || !mod.net.net_cyc.runs_in(task_class)) continue;
      mod.net.net_cyc.enabled = false;
      drop_on_failure(mod, installed);
    }
  }
}

void set_net_cyc_timing(NcMod& mod, std::uint32_t frame_us) {
  const std::uint32_t cycle_us = mod.net.powerlink.interface->net_cyc_us;
  const std::uint32_t factor = mod.list->net.net_cyc.factor;
  ModuleNetCyc& net_cyc = mod.net.net_cyc;
  net_cyc.timeout_cycles = std::max(mod.cycle_us / cycle_us, 1U) * mod.cyclic_timeout;
  net_cyc.request_spacing =
      cycle_us >= factor * frame_us ? 1 : std::max(frame_us / cycle_us, 1U) * factor;
}

}  // namespace kvx10::nc
