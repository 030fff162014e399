#include <optional>

#include "core/config/module_search.hpp"
#include "core/lifecycle/kernel_objects.hpp"
#include "core/lifecycle/layout.hpp"
#include "core/lifecycle/list_element.hpp"
#include "core/lifecycle/phases.hpp"
#include "core/platform/memory.hpp"
#include "core/records/records.hpp"
#include "core/text/text.hpp"
#include "core/trace/net_trace.hpp"
#include "network/services/config_par_table.hpp"
#include "network/setup.hpp"
#include "services/services.hpp"

namespace kvx10::nc {
namespace {

constexpr std::string_view minimum_runtime = "V282";

/// What the manager has found out about the controller before it has its records.
struct Surroundings {
  PlatformFunctionSet functions;
  ModuleProperties own_module;
  bool simulation_target = false;
  LibraryKind library = LibraryKind::None;

  bool has_module(std::string_view name) const {
    return get_ncmod_properties_by_name(functions, name).has_value();
  }
};

bool bind_platform(PlatformFunctionSet& functions) {
  const auto& version = platform::GetRpsAnchorAddress(0)->runtime_version;
  if (!YR_has_min_version({version.data(), version.size()}, minimum_runtime)) {
    log_error("KVX10MAN: TK4 YR < V2.82");
    return false;
  }
  if (!InitYrFunct(functions)) {
    log_error("YR functions not available");
    return false;
  }
  return true;
}

std::optional<Surroundings> look_around() {
  Surroundings found;
  if (!bind_platform(found.functions)) return std::nullopt;

  const auto own_module = get_ncmod_properties_by_name(found.functions, "kvx10man");
  if (!own_module) {
    log_start_failure(NcStatus::ManagerModuleMissing, nc_software_id);
    return std::nullopt;
  }
  if (found.has_module("WmcKvxDrv")) {
    log_error(R"("kvx10man" and "WmcKvxDrv" exist on target)", nc_software_id);
    return std::nullopt;
  }

  found.own_module = *own_module;
  found.simulation_target =
      platform::GetRpsAnchorAddress(0)->target_kind == platform::TargetKind::Simulation;
  if (found.has_module("kvx10_mc")) found.library = LibraryKind::MotionLibrary;
  if (found.has_module("WmcKvxAx")) found.library = LibraryKind::MotionFramework;
  return found;
}

void log_configuration_error(const ErrorRecord& error, Severity severity = Severity::Error) {
  if (error.info != 0) {
    log_entry(LogNumber::ConfigurationInfo, error.info, severity, manager_log_name);
  }
  if (!error.empty()) {
    log_entry(LogNumber::ConfigurationError, to_underlying(error.number), severity,
              manager_log_name);
  }
}

bool interfaces_are_usable(const NcConfig& config) {
  const bool has_can = !config.can.empty();
  const bool has_others = !config.powerlink.empty() || !config.software.empty();
  if (has_can) log_configuration_error(error_of(ErrorCode::CanNotSupported));
  if (!has_others) log_configuration_error(error_of(ErrorCode::NoNetworkInterface));
  return has_others && !has_can;
}

PhaseOutcome read_configuration(const Surroundings& found, NcConfig& config) {
  const ConfigOutcome outcome =
      read_nc_cfg({.functions = found.functions,
                   .manager_version = found.own_module.version,
                   .motion_framework = found.library == LibraryKind::MotionFramework,
                   .simulation_target = found.simulation_target},
                  config);
  if (outcome.status == ConfigOutcome::Status::Done) {
    return interfaces_are_usable(config) ? PhaseOutcome::Done : PhaseOutcome::Aborted;
  }
  const bool is_warning = outcome.status == ConfigOutcome::Status::Warning;
  log_configuration_error(outcome.error, is_warning ? Severity::Warning : Severity::Error);
  return is_warning ? PhaseOutcome::NothingToStart : PhaseOutcome::Aborted;
}

NcList* create_records(const Surroundings& found, const NcConfig& config) {
  auto* list = allocate<NcList>();
  if (list == nullptr) {
    log_start_failure(NcStatus::NoMemory, sizeof(NcList));
    return nullptr;
  }
  list->version = found.own_module.version;
  list->own_module = found.own_module.image;
  list->functions = found.functions;
  list->simulation_target = found.simulation_target;
  list->library = found.library;
  list->config = config;
  return nc_list_init(*list) ? list : nullptr;
}

bool prepare_drives(NcList& list) {
  if (list.simulation_target) {
    log_info("YRsim: KORVEX Simulation");
    trace_global_info(list, ParId::SimulationCommand, 1);
  }
  if (!list.flags.has(ManagerFlag::ProfilerEvents)) list.functions.UserLogEvent.reset();
  if (!init_network_records(list) || !nc_net_read_plk_fkt(list)) return false;

  if (list.library != LibraryKind::MotionFramework) read_initpar_mod(list);
  nc_obj_init_after_read_initpar_mod(list);
  return true;
}

Result<> read_configured_parameters(NcList& list) {
  const std::uint32_t disabled = list.config.config_parameters_disabled;
  if (disabled == 0) return read_p_cfg_kvx_par(list);
  trace_global_info(list, TraceInfo::ConfigParametersDisabled, disabled);
  return {};
}

/// The steps whose failure becomes the start-up error.
Result<> complete(NcList& list) {
  if (const Result<> texts = read_nc_etx(list); !texts) return texts;
  if (const Result<> objects = create_kernel_objects(list); !objects) return objects;
  if (!list.status.startup_error.empty()) return list.status.startup_error;

  const Result<> parameters = read_configured_parameters(list);
  DgxMotionInit(list);
  return parameters;
}

}  // namespace

bool YR_has_min_version(std::string_view version, std::string_view minimum) {
  const int order = version.substr(1).compare(minimum.substr(1));
  if (order != 0) return order > 0;
  return nc_strupr(version.substr(0, 1)) >= nc_strupr(minimum.substr(0, 1));
}

PhaseOutcome nc_man_init_sys1() {
  const std::optional<Surroundings> found = look_around();
  if (!found) return PhaseOutcome::Aborted;

  reset_nc_list_ele();
  if (platform::GetRpsAnchorAddress(0)->start_suppressed) return PhaseOutcome::Done;
  if (const NcStatus status = provide_nc_list_ele(); status != NcStatus::Ok) {
    log_start_failure(status, nc_software_id);
    return PhaseOutcome::Aborted;
  }

  NcConfig config;
  if (const auto read = read_configuration(*found, config); read != PhaseOutcome::Done) return read;
  NcList* list = create_records(*found, config);
  if (list == nullptr || !prepare_drives(*list)) return PhaseOutcome::Aborted;

  publish(*list);
  list->status.startup_error = complete(*list).error();
  return PhaseOutcome::Done;
}

}  // namespace kvx10::nc
