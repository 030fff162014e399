// The optional attributes of an `NcObject`: whom each is for, and what it sets.
#include <algorithm>
#include <string>

#include <kvx10/arithmetic.hpp>

#include "core/config/deployment_element.hpp"
#include "core/platform/log.hpp"
#include "core/text/text.hpp"

namespace kvx10::nc {
namespace {

using enum ElementVerdict;
using Element = DeploymentElement;

/// The information of the logger entries that repeat a setting.
constexpr std::uint32_t setting_info = NcDescriptor::nc_manager_id;

/// The objects that may have an attribute.
struct Audience {
  bool (*includes)(const DeploymentRecord&);
  std::string_view refusal = {};
};

constexpr bool is_real_axis(const DeploymentRecord& r) { return r.type == NcObjectType::Axis; }
constexpr bool is_manager(const DeploymentRecord& r) { return r.type == NcObjectType::Manager; }
constexpr bool on_software_drive(const DeploymentRecord& r) {
  return r.interface_kind == InterfaceKind::SoftwareDrive;
}

constexpr Audience all{[](const auto&) { return true; }};
constexpr Audience axes{[](const auto& r) { return r.is_axis(); }, "Only for 'ncAXIS', 'ncV_AXIS'"};
constexpr Audience real_axes{is_real_axis, "Only for 'ncAXIS'"};
constexpr Audience software_axes{
    [](const auto& r) { return is_real_axis(r) && on_software_drive(r); },
    "Only for 'ncAXIS' at GDV IF"};
constexpr Audience manager{is_manager, "Only for 'ncMANAGER'"};
constexpr Audience manager_setting{is_manager, "Attribute only for 'ncMANAGER'"};
constexpr Audience real_axes_and_manager{
    [](const auto& r) { return is_real_axis(r) || is_manager(r); },
    "Only for 'ncAXIS', 'ncMANAGER'"};

template <std::string_view DeploymentRecord::*text>
ElementVerdict keep(Element& element, const XmlAttribute& attribute) {
  element.record.*text = attribute.value;
  return Accepted;
}

ElementVerdict set_plcopen_disabled(Element& element, const XmlAttribute& attribute) {
  DeploymentRecord& record = element.record;
  record.plcopen_disabled = nc_text_to_ulong(attribute.value) != 0;
  if (!record.plcopen_disabled || !record.cnc_enabled) return Accepted;
  return refuse(attribute.name, "Not, if also 'CNC_Enabled' is set");
}

ElementVerdict set_cnc_enabled(Element& element, const XmlAttribute& attribute) {
  if (element.in_cnc_table()) return refuse(attribute.name, "Not for axis of CNC software");
  DeploymentRecord& record = element.record;
  record.cnc_enabled = nc_text_to_ulong(attribute.value) != 0;
  if (!record.cnc_enabled || !record.plcopen_disabled) return Accepted;
  return refuse(attribute.name, "Not, if also 'PLCopen_Disabled' is set");
}

ElementVerdict set_simulation(Element& element, const XmlAttribute& attribute) {
  constexpr std::string_view modes[] = {"OFF", "STANDARD", "COMPLETE"};
  const auto* mode = std::ranges::find(modes, nc_strupr(attribute.value));
  if (mode == std::end(modes)) return refuse(attribute.value, "Invalid for 'KorvexSimulation':");
  element.record.simulation = static_cast<SimulationMode>(mode - modes);
  element.record.simulation_origin = SimulationOrigin::Attribute;
  return Accepted;
}

ElementVerdict set_cyclic_data_task_class(Element& element, const XmlAttribute& attribute) {
  if (on_software_drive(element.record)) return refuse(attribute.name, "Not for axes at GDV IF");
  if (!attribute.value.empty()) {
    element.record.cyclic_data_task_class = nc_text_to_ulong(attribute.value);
  }
  return Accepted;
}

ElementVerdict set_modulo(Element& element, const XmlAttribute& attribute) {
  ModuloPosition& modulo = element.record.modulo = {};
  std::string_view text = attribute.value;
  if (take_integer(text, modulo.period) && !text.empty()) {
    modulo.factor = nc_text_to_ulong(text.substr(1));
  }
  return Accepted;
}

ElementVerdict set_manager_flags(Element& element, const XmlAttribute& attribute) {
  if (!attribute.value.empty())
    element.record.manager_flags = nc_text_to_ulong(attribute.value, 16);
  return Accepted;
}

ElementVerdict set_config_parameters_disabled(Element& element, const XmlAttribute& attribute) {
  element.config.config_parameters_disabled = nc_text_to_ulong(attribute.value);
  const std::string name{attribute.name};
  const std::string value{attribute.value};
  log_warning(formatted("%s=\"%s\"", name.c_str(), value.c_str()), setting_info);
  return Accepted;
}

ElementVerdict set_idle_task_priority(Element& element, const XmlAttribute& attribute) {
  const std::uint32_t priority = nc_text_to_ulong(attribute.value);
  element.config.idle_task_priority = priority;
  log_warning(formatted("%s: %u", std::string{attribute.name}.c_str(), priority), setting_info);
  return Accepted;
}

ElementVerdict assign_task_class(InterfaceConfig& interface, std::uint8_t task_class) {
  if (!is_one_of(interface.task_class, 0, task_class)) {
    return refuse("Different values for TaskClassNumber for one GDV IF");
  }
  if (task_class == 0) return refuse("\"TaskClassNumber = 0\" is not allowed");
  interface.task_class = task_class;
  log_info(formatted("%s: TaskClassNumber = %u", interface.name.data(), task_class), setting_info);
  return Accepted;
}

ElementVerdict set_interface_task_class(Element& element, const XmlAttribute& attribute) {
  constexpr std::string_view syntax = "GDV_IF_TaskClass=\"<GDV_IF_Name>,<TaskClassNumber>\"";
  std::string_view rest = attribute.value;
  if (rest.find(',') == std::string_view::npos) {
    return refuse(syntax, "Syntax error: TaskClassNumber missing");
  }
  const std::string_view name = take_list_item(rest);
  if (rest.find_first_of("0123456789") != 0) {
    return refuse(syntax, "Syntax error: TaskClassNumber is no decimal digit");
  }
  InterfaceConfig* interface = find_interface(element.config, InterfaceKind::SoftwareDrive, name);
  if (interface == nullptr) return Refused;
  return assign_task_class(*interface, saturate<std::uint8_t>(nc_text_to_ulong(rest)));
}

enum class Read : std::uint8_t { Always, InOwnTables, WithoutFramework };

struct Option {
  std::string_view name;
  const Audience& audience;
  Read when;
  ElementVerdict (*apply)(Element&, const XmlAttribute&);
};

using Record = DeploymentRecord;
using enum Read;

constexpr Option options[] = {
    {"KorvexParameterModule", all, Always, keep<&Record::drive_parameter_tables>},
    {"InitParameterModule", all, InOwnTables, keep<&Record::init_parameter_module>},
    {"NetworkInit", real_axes_and_manager, InOwnTables, keep<&Record::network_init>},

    {"PLCopen_Disabled", axes, WithoutFramework, set_plcopen_disabled},
    {"PLCopen_CyclicData_TaskClass", axes, Always, set_cyclic_data_task_class},
    {"PLCopen_ModPos", axes, InOwnTables, set_modulo},
    {"KorvexSimulation", axes, Always, set_simulation},
    {"CNC_Enabled", real_axes, Always, set_cnc_enabled},
    {"GDV_AX_HwPv", software_axes, Always, keep<&Record::hardware_variable>},

    {"GDV_IF_TaskClass", manager, Always, set_interface_task_class},
    {"NcManCtrl", manager, InOwnTables, set_manager_flags},
    {"NetBasisInitNr", manager, InOwnTables, keep<&Record::basis_init_number>},
    {"KorvexPar_Kvx10cfg_Disabled", manager_setting, InOwnTables, set_config_parameters_disabled},
    {"PrioNcIdleTask", manager_setting, InOwnTables, set_idle_task_priority},
};

ElementVerdict apply_option(Element& element, const Option& option, const XmlAttribute& attribute) {
  if (option.when == InOwnTables && element.in_cnc_table()) return Accepted;
  if (option.when == WithoutFramework && element.environment.motion_framework) return Accepted;
  if (option.audience.includes(element.record)) return option.apply(element, attribute);
  // The manager object may carry the attributes of axes, to no effect.
  return element.is_manager() ? Accepted : refuse(attribute.name, option.audience.refusal);
}

}  // namespace

ElementVerdict apply_options(DeploymentElement& element) {
  for (const XmlAttribute& attribute : element.attributes) {
    const auto* option = std::ranges::find(options, attribute.name, &Option::name);
    if (option != std::end(options) && apply_option(element, *option, attribute) == Refused) {
      return Refused;
    }
  }
  return Accepted;
}

}  // namespace kvx10::nc
