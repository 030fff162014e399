#include "core/config/network_init_par.hpp"

#include <string_view>

#include <kvx10/axis.hpp>

#include "core/config/configuration.hpp"

namespace kvx10::nc {
namespace {

struct Switches {
  std::string_view text;
  bool basis_init_off;
  bool automatic_init_off;
};

/// What a text leaves unsaid is the default: basis initialisation on, automatic initialisation off.
constexpr Switches axis_switches[] = {
    {"BasisInitOff", true, true},
    {"BasisInitOn", false, true},
    {"AutomaticInitOff", false, true},
    {"AutomaticInitOn", false, false},
    {"BasisInitOff,AutomaticInitOff", true, true},
    {"BasisInitOff,AutomaticInitOn", true, false},
    {"BasisInitOn,AutomaticInitOff", false, true},
    {"BasisInitOn,AutomaticInitOn", false, false},
};

struct NodeSelection {
  std::string_view text;  ///< Its last character is the input's level.
  NodeSelectInput input;
};

constexpr NodeSelection node_selections[] = {
    {"SwNodeSelectHwConditionOff", NodeSelectInput::None},
    {"SwNodeSelectDigInReference_0", NodeSelectInput::ReferenceSwitch},
    {"SwNodeSelectDigInReference_1", NodeSelectInput::ReferenceSwitch},
    {"SwNodeSelectDigInPosHwEnd_0", NodeSelectInput::PositiveEndSwitch},
    {"SwNodeSelectDigInPosHwEnd_1", NodeSelectInput::PositiveEndSwitch},
    {"SwNodeSelectDigInNegHwEnd_0", NodeSelectInput::NegativeEndSwitch},
    {"SwNodeSelectDigInNegHwEnd_1", NodeSelectInput::NegativeEndSwitch},
    {"SwNodeSelectDigInTrigger1_0", NodeSelectInput::Trigger1},
    {"SwNodeSelectDigInTrigger1_1", NodeSelectInput::Trigger1},
    {"SwNodeSelectDigInTrigger2_0", NodeSelectInput::Trigger2},
    {"SwNodeSelectDigInTrigger2_1", NodeSelectInput::Trigger2},
};

bool apply_switches(NetworkInitPar& parameters, std::string_view text) {
  for (const Switches& row : axis_switches) {
    if (row.text != text) continue;
    parameters.basis_init_off = row.basis_init_off;
    parameters.automatic_init_off = row.automatic_init_off;
    return true;
  }
  return false;
}

/// Whatever the text is, the drive is no longer started by itself.
bool apply_node_selection(NetworkInitPar& parameters, std::string_view text) {
  parameters.basis_init_off = parameters.automatic_init_off = true;
  parameters.software_node_selection = true;
  for (const NodeSelection& row : node_selections) {
    if (row.text != text) continue;
    parameters.input = row.input;
    parameters.input_level = text.ends_with('1');
    return true;
  }
  return false;
}

}  // namespace

std::uint16_t NetworkInitPar::configuration_word() const {
  const auto bit_if = [](bool condition, std::uint16_t bit) { return condition ? bit : 0; };
  return static_cast<std::uint16_t>(
      bit_if(!basis_init_off, network_init::basis_init) |
      bit_if(!automatic_init_off, network_init::automatic_init) |
      bit_if(software_node_selection, network_init::software_node_selection) |
      bit_if(defined_by_manager, network_init::defined_by_manager) |
      bit_if(defined_by_module, network_init::defined_by_module) | to_underlying(input) << 8 |
      bit_if(input_level, network_init::selecting_level));
}

Result<> read_NetworkInit(NetworkInitPar& parameters, const DeploymentRecord& record) {
  const std::string_view text = record.network_init;
  if (text.empty()) return {};

  if (record.type != NcObjectType::Axis) {
    parameters.defined_by_manager = true;
    if (apply_node_selection(parameters, text)) return {};
    return ErrorCode::GlobalNetworkInitInvalid;
  }
  parameters = {.defined_by_manager = parameters.defined_by_manager, .defined_by_module = true};
  if (apply_switches(parameters, text) || apply_node_selection(parameters, text)) return {};
  return ErrorCode::AxisNetworkInitInvalid;
}

ManagerAttributes read_depl_nc_man_attr(const NcConfig& config) {
  ManagerAttributes attributes{
      .network_init = {.basis_init_off = config.settings.init_mode == NetworkInitMode::BasisInitOff,
                       .automatic_init_off = !config.settings.automatic_init}};
  std::optional<std::uint32_t> flags;
  std::string_view network_init;

  const auto take_over = [&](const DeploymentRecord& record) -> Result<> {
    if (record.manager_flags) {
      if (flags && flags != record.manager_flags) return ErrorCode::NcManCtrlConflict;
      flags = record.manager_flags;
    }
    if (record.network_init.empty()) return {};
    if (!is_one_of(network_init, "", record.network_init)) return ErrorCode::NetworkInitConflict;
    network_init = record.network_init;
    return read_NetworkInit(attributes.network_init, record);
  };
  for (const DeploymentRecord& record : config.deployment) {
    if (record.type == NcObjectType::Manager && attributes.error.empty()) {
      attributes.error = take_over(record).error();
    }
  }
  attributes.flags = flags.value_or(0);
  return attributes;
}

}  // namespace kvx10::nc
