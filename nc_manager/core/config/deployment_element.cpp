#include "core/config/deployment_element.hpp"

#include <algorithm>
#include <span>

#include <kvx10/drive_frames.hpp>

#include "core/config/interface_records.hpp"
#include "core/platform/log.hpp"
#include "core/text/text.hpp"

namespace kvx10::nc {
namespace {

using enum ElementVerdict;

template <class T>
struct Spelling {
  std::string_view text;
  T value;
};

constexpr Spelling<NcObjectType> object_types[] = {
    {"ncAXIS", NcObjectType::Axis},          {"ncACHSE", NcObjectType::Axis},
    {"ncV_AXIS", NcObjectType::VirtualAxis}, {"ncV_ACHSE", NcObjectType::VirtualAxis},
    {"ncMODULE", NcObjectType::ModulePart},  {"ncMODUL", NcObjectType::ModulePart},
    {"ncMANAGER", NcObjectType::Manager}};

constexpr Spelling<InterfaceKind> interface_types[] = {{"CAN", InterfaceKind::Can},
                                                       {"Powerlink", InterfaceKind::Powerlink},
                                                       {"GDV", InterfaceKind::SoftwareDrive}};

constexpr Spelling<InterfaceKind> cnc_interface_types[] = {
    {"Powerlink", InterfaceKind::Powerlink}, {"Virtual", InterfaceKind::SoftwareDrive}};

/// Sets `value` and returns true when `text` is one of the spellings.
template <class T, std::size_t count>
bool parse(const Spelling<T> (&spellings)[count], std::string_view text, T& value) {
  const auto* row = std::ranges::find(spellings, text, &Spelling<T>::text);
  if (row == std::end(spellings)) return false;
  value = row->value;
  return true;
}

ElementVerdict drop_if_disabled(DeploymentElement& element) {
  return nc_strupr(element.find("Disabled").value_or("")) == "TRUE" ? Dropped : Accepted;
}

/// A CNC's table also holds objects that are none of this manager's business.
ElementVerdict read_type(DeploymentElement& element) {
  const auto text = element.find("Type");
  if (!text) return Accepted;
  const bool known = parse(object_types, *text, element.record.type);
  if (element.in_cnc_table()) return element.record.is_axis() ? Accepted : Dropped;
  return known ? Accepted : refuse(*text, "Invalid NC Object Type");
}

ElementVerdict read_interface_type(DeploymentElement& element) {
  const std::string_view text = element.find("InterfaceType").value_or("");
  InterfaceKind& kind = element.record.interface_kind;
  if (text.empty() || element.is_manager()) return Accepted;
  if (element.in_cnc_table()) return parse(cnc_interface_types, text, kind) ? Accepted : Dropped;
  return parse(interface_types, text, kind) ? Accepted : refuse(text, "Invalid Interface Type");
}

ElementVerdict check_complete(DeploymentElement& element) {
  const auto lacks = [&](std::string_view name) { return element.find(name).value_or("").empty(); };
  element.record.name = element.find("Name", "AccessName").value_or("");
  if (element.record.name.empty()) return refuse("'AccessName' not defined");
  if (element.record.type == NcObjectType::None) return refuse("'Type' not defined");
  if (element.is_manager()) return Accepted;
  if (lacks("InterfaceName")) return refuse("'InterfaceName' not defined");
  if (lacks("InterfaceType")) return refuse("'InterfaceType' not defined");
  return Accepted;
}

ElementVerdict read_node(DeploymentElement& element) {
  const auto text = element.find("NodeNumber");
  if (!text) return refuse("'NodeNumber' not defined");
  const std::uint32_t node = nc_text_to_ulong(*text);
  if (node == 0 || node > max_node_number(element.record.interface_kind)) {
    return refuse(element.attributes.back().value, "NodeNr invalid (see info)", node);
  }
  element.record.node = static_cast<std::uint16_t>(node);
  return Accepted;
}

ElementVerdict read_channel(DeploymentElement& element) {
  const std::uint32_t channel = nc_text_to_ulong(element.find("Channel").value_or("1"));
  if (channel == 0 || channel > max_drive_channels) return refuse("'Channel' invalid");
  element.record.channel = static_cast<std::uint16_t>(channel - 1);
  return Accepted;
}

/// A CNC's table marks which of its virtual interfaces are software drives.
bool strip_cnc_prefix(const DeploymentElement& element, std::string_view& interface_name) {
  constexpr std::string_view prefix = "GDV:";
  if (!element.in_cnc_table() || element.record.interface_kind != InterfaceKind::SoftwareDrive) {
    return true;
  }
  if (!interface_name.starts_with(prefix)) return false;
  interface_name.remove_prefix(prefix.size());
  return true;
}

ElementVerdict read_place(DeploymentElement& element) {
  if (element.is_manager()) return Accepted;
  DeploymentRecord& record = element.record;
  std::string_view name = element.find("InterfaceName").value_or("");
  if (read_node(element) == Refused) return Refused;
  if (!strip_cnc_prefix(element, name)) return Dropped;
  if (read_channel(element) == Refused) return Refused;

  const InterfaceConfig* interface = find_interface(element.config, record.interface_kind, name);
  if (interface == nullptr) return Refused;
  if (interface->kind == InterfaceKind::Powerlink && name.starts_with(software_drive_prefix)) {
    return refuse("Powerlink Interface \"GDV.\"", "Interface for NcObj not allowed");
  }
  record.interface_index = interface->index;
  return Accepted;
}

bool same_object(const DeploymentRecord& a, const DeploymentRecord& b) {
  return a.type != NcObjectType::Manager && a.type == b.type &&
         a.interface_kind == b.interface_kind && a.interface_index == b.interface_index &&
         a.node == b.node && a.channel == b.channel;
}

ElementVerdict check_unique(DeploymentElement& element) {
  const DeploymentRecord& record = element.record;
  const auto earlier = element.config.deployment;
  if (std::ranges::any_of(earlier, [&](const auto& other) { return same_object(record, other); })) {
    return refuse("NC object repeatedly defined");
  }
  if (std::ranges::find(earlier, record.name, &DeploymentRecord::name) != earlier.end()) {
    return refuse(record.name, "AccessName multiple used");
  }
  return Accepted;
}

/// The configuration lists only the drives whose first axis is not deployed.
ElementVerdict enter_node(DeploymentElement& element) {
  const DeploymentRecord& record = element.record;
  if (!record.is_axis()) return Accepted;
  auto& interface = element.config.interfaces(record.interface_kind)[record.interface_index];
  const auto listed = interface.nodes().first(interface.listed_node_count);
  if (record.type == NcObjectType::Axis && record.channel == 0 &&
      std::ranges::find(listed, record.node) != listed.end()) {
    return refuse(interface.name, "NodeNr also in HwCfg (see info)", record.node);
  }
  if (!interface.has_node(record.node)) interface.add_node(record.node);
  return Accepted;
}

}  // namespace

std::optional<std::string_view> DeploymentElement::find(std::string_view name,
                                                        std::string_view other_name) const {
  std::optional<std::string_view> value;
  for (const XmlAttribute& attribute : attributes) {
    if (attribute.name == name || attribute.name == other_name) value = attribute.value;
  }
  return value;
}

ElementVerdict read_nc_depl_rec(DeploymentElement& element) {
  for (const auto step : {drop_if_disabled, read_type, read_interface_type, check_complete,
                          apply_options, read_place, check_unique, enter_node}) {
    if (const ElementVerdict verdict = step(element); verdict != Accepted) return verdict;
  }
  return Accepted;
}

ElementVerdict refuse(std::string_view message) {
  log_error(message);
  return Refused;
}

ElementVerdict refuse(std::string_view subject, std::string_view message, std::uint32_t info) {
  log_error(subject);
  log_error(message, info);
  return Refused;
}

InterfaceConfig* find_interface(const NcConfig& config, InterfaceKind kind, std::string_view name) {
  const auto interfaces = config.interfaces(kind);
  const auto found = std::ranges::find(interfaces, name, &InterfaceConfig::name);
  if (found != interfaces.end()) return &*found;

  const auto* type = std::ranges::find(interface_types, kind, &Spelling<InterfaceKind>::value);
  log_error(name);
  log_error(formatted("IF Type: %s", type->text.data()));
  log_error("IF not in NC configuration");
  return nullptr;
}

}  // namespace kvx10::nc
