#include "network/powerlink/interfaces.hpp"

#include "core/trace/net_trace.hpp"
#include "network/coupling/broadcast_block.hpp"
#include "network/drives.hpp"
#include "network/net_cycle/installation.hpp"
#include "network/polling.hpp"
#include "network/powerlink/names.hpp"

namespace kvx10::nc {
namespace {

namespace status = platform::status;

constexpr Ticks ready_timeout = ticks_of_seconds(10);
constexpr Ticks ready_poll_pause = ticks_of_seconds(1);
constexpr std::uint8_t highest_cyclic_data_class = 3;

/// Marks the record that stands for a software-drive interface in an older configuration.
constexpr std::string_view software_interface_prefix = "GDV.";

Result<PlIdent> identify(const NcList& list, PlkIfRecord& interface) {
  const PlkFunctionTable& stack = list.net.powerlink.functions;
  platform::PlDeviceToBusNumber device{interface_name(list, interface)};
  if (const auto failed = stack.ask(PlIdent::None, device)) {
    return stack_failure(device.device_name, "plAction(DEV_TO_BUS_NR) (see info)",
                         ErrorCode::PlkBusNumberFailed, failed);
  }
  interface.bus_number = static_cast<std::uint8_t>(device.bus_number);

  const FormattedText name = formatted("PL%u", interface.bus_number);
  platform::PlGetIdent bus{name.c_str()};
  if (const auto failed = stack.ask(PlIdent::None, bus)) {
    return stack_failure(name, "plAction(GET_IDENT) (see info)", ErrorCode::PlkGetIdentFailed,
                         failed);
  }
  return bus.ident;
}

Result<> read_timing(const NcList& list, PlkIfRecord& interface, PlIdent ident) {
  const PlkFunctionTable& stack = list.net.powerlink.functions;
  const char* name = interface_name(list, interface);
  platform::PlInterfaceParameters parameters;
  if (const auto failed = stack.ask(ident, parameters)) {
    return stack_failure(name, "plAction(GET_IF_PARAMETERS) (see info)",
                         ErrorCode::PlkInterfaceParametersFailed, failed);
  }
  interface.cycle_us = parameters.cycle_us;
  interface.output_task_class = parameters.output_task_class;

  platform::PlMultiplexPrescale prescale{1};
  const platform::Status answer = stack.ask(ident, prescale);
  interface.can_multiplex = answer != status::action_not_supported;
  if (!interface.can_multiplex) {
    log_stack_lacks("'Multiplexed' not implemented",
                    "Powerlink Library Info:", interface.bus_number);
  } else if (answer != status::ok) {
    return stack_failure(name, "plAction(GET_IF_MUXPRESCALE) (see info)",
                         ErrorCode::PlkMuxPrescaleFailed, answer);
  }
  interface.prescale = prescale.value;
  return {};
}

Result<> read_protocol_version(const NcList& list, PlkIfRecord& interface, PlIdent ident) {
  platform::PlProtocolVersion version{1};
  const platform::Status answer = list.net.powerlink.functions.ask(ident, version);
  if (!is_one_of(answer, status::ok, status::action_not_supported)) {
    return stack_failure(interface_name(list, interface),
                         "plAction(GET_PROTOCOL_VERSION) (see info)",
                         ErrorCode::PlkProtocolVersionFailed, answer);
  }
  interface.protocol_version = version.value;
  return {};
}

Result<> await_ready(const NcList& list, const PlkIfRecord& interface, PlIdent ident) {
  const char* name = interface_name(list, interface);
  for (Deadline deadline{ready_timeout};; nc_wait_ticks(ready_poll_pause)) {
    switch (const PlState state = list.net.powerlink.functions.plState(ident)) {
      case PlState::Operational: return {};
      case PlState::NotConfigured:
        return stack_failure(name, "PlkIf not existing", ErrorCode::PlkInterfaceMissing, 0);
      case PlState::Fatal:
        return stack_failure(name, "Fatal PlkIf Error", ErrorCode::PlkInterfaceFatal, 0);
      case PlState::WrongIdent:
        return stack_failure(name, "PlkIf Wrong Ident (see info)", ErrorCode::PlkWrongIdent,
                             to_underlying(ident));
      case PlState::Starting: deadline.restart(); break;
      default:
        if (!deadline.passed()) break;
        return stack_failure(name, "PlkIf Timeout", ErrorCode::PlkInterfaceTimeout,
                             to_underlying(state));
    }
  }
}

ErrorRecord report_no_drive(NcList& list, const PlkIfRecord& interface) {
  log_warning("POWERLINK interface in Kvx10cfg", interface.index);
  log_warning(interface_name(list, interface));
  log_warning("No drive node defined");
  const ErrorRecord error = error_of(ErrorCode::NoDriveNode, interface.index);
  write_global_ncman_err_net_trace(list, error);
  return error;
}

void trace_bus(NcMod& first, PlIdent ident) {
  const PlkIfRecord& interface = *first.net.powerlink.interface;
  trace_module_info(first, TraceInfo::ProtocolVersion, interface.protocol_version);
  platform::PlInterfaceInfoWord info;
  if (first.list->net.powerlink.functions.ask(ident, info) == status::ok && info.value != 0) {
    trace_module_info(first, TraceInfo::InterfaceInformation, info.value);
  }
  trace_module_info(first, TraceInfo::BusCycleTime, interface.cycle_us);
  trace_module_info(first, TraceInfo::Prescale, interface.prescale);
}

Result<> check_configuration(NcMod& first, const InterfaceConfig& config) {
  trace_module_info(first, TraceInfo::CyclicDataTaskClass, config.task_class);
  if (config.task_class > highest_cyclic_data_class) {
    return error_of(ErrorCode::InterfaceTaskClassTooHigh, highest_cyclic_data_class);
  }
  trace_module_info(first, TraceInfo::WideSlots, config.wide_slots);
  return {};
}

Result<> start_bus(NcList& list, PlkIfRecord& interface, const Drives& real_drives) {
  const auto ident = identify(list, interface);
  if (!ident) return ident.error();
  Result<> started = read_timing(list, interface, *ident);
  if (started) started = read_protocol_version(list, interface, *ident);
  if (started) started = nc_net_if_init_nc_net_cyc(list, interface);
  for (NcMod& mod : real_drives) mod.acyclic.timeout = interface.acyclic_timeout_ticks();
  if (started) started = await_ready(list, interface, *ident);
  if (!started) return started;
  if (real_drives.empty()) return report_no_drive(list, interface);

  nc_plk_if_init_MN_PRes(list, interface, *ident);
  trace_bus(real_drives.front(), *ident);
  return check_configuration(real_drives.front(), config_of(list, interface));
}

}  // namespace

Result<> nc_net_if_init(NcList& list, PlkIfRecord& interface) {
  interface.block->order = list.net.coupling.next_order++;
  const InterfaceConfig& config = config_of(list, interface);
  const Drives drives = drives_on(list, InterfaceKind::Powerlink, interface.index);
  const Drives real_drives = drives_where(drives, &NcMod::is_real);

  // Where every drive is simulated, the bus need not even exist.
  if (!drives.empty() && real_drives.empty()) return check_configuration(drives.front(), config);
  if (config.name.starts_with(software_interface_prefix)) return {};
  return start_bus(list, interface, real_drives);
}

}  // namespace kvx10::nc
