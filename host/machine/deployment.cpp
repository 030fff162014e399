// The deployment table: one XML element for each axis, and one for the NC manager when needed.

#include <algorithm>
#include <array>
#include <cstdio>

#include "machine/writers.hpp"

namespace kvx10::host {
namespace {

using Attributes = std::vector<Attribute>;

// A change with a known name replaces the value where it stands, and a new name goes to the end.
// If a name occurs twice among the changes, the later one wins.
void overlay(Attributes& attributes, const Attributes& changes) {
  for (const Attribute& change : changes) {
    const auto same = std::ranges::find(attributes, change.name, &Attribute::name);
    (same != attributes.end() ? *same : attributes.emplace_back()) = change;
  }
}

std::optional<Simulation> simulation_of(const AxisDescription& axis) {
  // Without hardware the software drive switches on only in simulation.
  const bool has_no_hardware = axis.interface_kind == InterfaceKind::SoftwareDrive &&
                               axis.type == NcObjectType::Axis && !axis.plant &&
                               !axis.hardware_variable;
  // A mode that was set always wins, even the one written as OFF. Only an unset mode on a real
  // software-drive axis with neither plant nor hardware variable becomes Standard.
  return !axis.simulation && has_no_hardware ? Simulation::Standard : axis.simulation;
}

Attributes attributes_of(const AxisDescription& axis) {
  // Indexed by the value of the enumeration, so the order must match that of Simulation.
  constexpr std::array simulation_names{"OFF", "STANDARD", "COMPLETE"};
  Attributes attributes{
      {"Name", axis.name},
      {"Type", axis.type == NcObjectType::VirtualAxis ? "ncV_AXIS" : "ncAXIS"},
      {"InterfaceType", axis.interface_kind == InterfaceKind::Powerlink ? "Powerlink" : "GDV"},
      {"InterfaceName", axis.interface_name},
      {"NodeNumber", std::to_string(axis.node)}};
  // Empty values are left out, so an axis with an empty module name gets no attribute for it.
  const auto add = [&](const char* name, const std::string& value) {
    if (!value.empty()) attributes.push_back({name, value});
  };
  // Channel 1 goes without saying; channel 2 is written as "2".
  if (axis.channel != 1) add("Channel", std::to_string(axis.channel));
  add("InitParameterModule", axis.init_module.value_or(""));
  if (const auto mode = simulation_of(axis)) {
    add("KorvexSimulation", simulation_names[to_underlying(*mode)]);
  }
  // Only a name that was set is written, not the one derived from the axis's name.
  add("GDV_AX_HwPv", axis.hardware_variable.value_or(""));
  std::string tables;
  for (const ParameterTable& table : axis.parameter_tables) {
    // Tables a and b give "a,b", in the order in which they were added.
    tables += (tables.empty() ? "" : ",") + table.name;
  }
  add("KorvexParameterModule", tables);
  // Done last, so that the user's attributes can replace those derived above.
  overlay(attributes, axis.attributes);
  return attributes;
}

Attributes attributes_of(const ManagerSettings& manager) {
  Attributes attributes{{"Name", "NcManager"}, {"Type", "ncMANAGER"}};
  if (manager.control_flags != 0) {
    std::array<char, 16> flags{};
    // The flags 26 become "0x1A". A 32-bit value needs at most ten characters and the final zero,
    // which fits into the array.
    std::snprintf(flags.data(), flags.size(), "0x%X", manager.control_flags);
    attributes.push_back({"NcManCtrl", flags.data()});
  }
  overlay(attributes, manager.attributes);
  return attributes;
}

std::string element_of(const Attributes& attributes) {
  std::string element = "  <NcObject";
  for (const auto& [name, value] : attributes) element += ' ' + name + "=\"" + value + '"';
  return element + "/>\n";
}

}  // namespace

std::string write_deployment(const Machine& machine) {
  std::string xml = "<NcDeployment>\n";
  // Without flags or attributes the element would hold only its fixed name and type, so it is left
  // out.
  if (machine.manager.control_flags != 0 || !machine.manager.attributes.empty()) {
    xml += element_of(attributes_of(machine.manager));
  }
  for (const AxisDescription& axis : machine.axes) xml += element_of(attributes_of(axis));
  return xml + "</NcDeployment>\n";
}

}  // namespace kvx10::host
