#include "core/config/module_search.hpp"
#include "core/cycle/nc_cycle.hpp"
#include "core/cycle/safety_logbook.hpp"
#include "core/errors/error_records.hpp"
#include "core/lifecycle/list_element.hpp"
#include "core/lifecycle/phases.hpp"
#include "core/records/records.hpp"
#include "core/tasks/installation.hpp"
#include "core/tasks/task_functions.hpp"
#include "core/text/text.hpp"
#include "network/setup.hpp"
#include "network/startup/net_phase.hpp"
#include "services/services.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint8_t link_task_class = 3;

bool has_startup_error(const NcList& list) { return !list.status.startup_error.empty(); }

bool install(NcList& list, NcTaskSlot& slot, std::string_view name, std::uint8_t task_class,
             platform::CyclicFunction function) {
  set_text(slot.name, name);
  slot.function = function;
  slot.argument = &list;
  return install_in_task_class(list, slot, task_class);
}

void store_timing(NcMod& mod) {
  mod.cycle_us = mod.list->cycle_us;
  mod.max_cycle_us = mod.list->max_cycle_us;
  mod.cycles_per_100_ms = 100'000 / mod.cycle_us + 1;
  mod.cycles_per_second = 1'000'000 / mod.cycle_us + 1;
}

bool install_cyclic_tasks(NcList& list) {
  const std::uint8_t nc_class = list.task_class;
  if (!install(list, list.tasks.cyclic, formatted("Kvx10CyclicTC%u", nc_class), nc_class,
               nc_appl_task_TK_begin_funct) ||
      nc_get_taskclass_info(nc_class, list.cycle_us, list.max_cycle_us) != ErrorCode::None) {
    return false;
  }
  list.task_class_cycle_us[nc_class] = list.cycle_us;
  for (NcMod& mod : list.modules) store_timing(mod);
  store_timing(list.pseudo_module);
  return install(list, list.tasks.link, "Kvx10NcLinkTask", link_task_class,
                 nc_link_task_TK_begin_funct);
}

void attach_safety_controller(NcList& list) {
  const auto controller = get_ncmod_properties_by_name(list.functions, "TutaMC");
  if (!controller) return;
  if (controller->version < list.version) {
    log_error("KVX10MAN: TutaMC version < " + nc_version_to_string(list.version));
    list.status.startup_error = error_of(ErrorCode::SafetyVersionTooOld);
  } else if (list.config.settings.import_safety_logbook) {
    open_safety_logbook(list);
  }
}

/// Only a drive that waits for the basis initialisation counts as being initialised.
void set_first_net_phase(NcMod& mod) {
  if (!mod.pending_error.empty()) write_err_rec_all(mod, mod.pending_error);
  const bool waits = mod.pending_error.empty() && !mod.settings.basis_init_off &&
                     mod.list->state == GlobalState::FirstInit;
  set_net_phase(mod, waits ? NetPhase::Waiting : NetPhase::NotInitialised);
}

void spread_startup_error(NcList& list) {
  for (NcMod& mod : list.modules) {
    mod.pending_error = list.status.startup_error;
    write_err_rec_all(mod, mod.pending_error);
  }
  list.state = GlobalState::AwaitingRequest;
  set_global_net_phase(list, NetPhase::NotInitialised);
}

bool start(NcList& list) {
  if (!has_startup_error(list)) init_pdo_mappings(list);
  if (!nc_read_ncda_fun(list.functions)) return false;
  nc_read_fileio_fun(list.functions.files);

  list.status.phase_1_reached = true;
  nclink_init(list);
  list.status.link_request = 0;
  list.tasks.link_init_posted = true;

  if (has_startup_error(list)) return true;
  if (!install_cyclic_tasks(list) || !init_fast_transfers(list)) return false;
  if (!has_startup_error(list)) attach_safety_controller(list);
  if (!has_startup_error(list)) nwc_init_global_timing_conditions(list);
  return true;
}

}  // namespace

PhaseOutcome nc_man_init_sys2() {
  NcList* list = nullptr;
  if (platform::GetRpsAnchorAddress(0)->start_suppressed || get_p_nc_list(list) != NcStatus::Ok) {
    return PhaseOutcome::Done;
  }
  if (!start(*list)) return PhaseOutcome::Aborted;

  if (has_startup_error(*list)) {
    spread_startup_error(*list);
  } else {
    for (NcMod& mod : list->modules) set_first_net_phase(mod);
  }
  return PhaseOutcome::Done;
}

}  // namespace kvx10::nc
