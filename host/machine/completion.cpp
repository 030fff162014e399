/*
 * Works on a private copy of a machine in a fixed sequence, where each step fills in defaults that
 * later steps rely on and throws at the first field that breaks a rule. Task classes come first,
 * then the axes, which enter the interfaces and drives they need, then those interfaces, the tick
 * and the variables. The small checker class builds the error texts for these steps. The two
 * look-ups at the end answer questions about single axes; the one for the task class relies on the
 * interfaces that completion has entered.
 */
#include "machine/completion.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

#include <kvx10/gdv_config.hpp>
#include <kvx10/platform/task_classes.hpp>

#include "modules/image.hpp"
#include "powerlink/frames.hpp"

namespace kvx10::host {
namespace {

using namespace std::chrono_literals;
using std::to_string;

constexpr TaskClass first_class{1};
constexpr TaskClass link_class{3};
constexpr Duration link_cycle = 10ms;

constexpr unsigned highest_software_node = 200;
constexpr std::size_t longest_interface_name = 31;
constexpr std::size_t longest_axis_name = sizeof(ObjectIdentity::name) - 1;
constexpr std::size_t longest_hardware_name = sizeof(GdvAxisCfg::hardware_variable) - 1;
constexpr std::size_t longest_initial_parameter = 8;

/// Checks the fields of one thing in the description.
class Check {
 public:
  // The subject opens the error text: for an axis X with node 300 on a software drive it reads
  // axis "X", node: 300 is not within 1 to 200.
  Check(const char* kind, const std::string& name) : subject_{kind + (" \"" + name + '"')} {}

  // The caller builds the complaint before the test, so whatever it refers to must be valid even
  // when the check holds.
  void that(bool holds, const std::string& field, const std::string& complaint) const {
    if (!holds) throw std::invalid_argument{subject_ + ", " + field + ": " + complaint};
  }

  // Both ends are allowed, and 0 is refused, so a field that must be set can use 0 for unset.
  void number(const std::string& field, unsigned value, unsigned highest) const {
    that(value >= 1 && value <= highest, field,
         to_string(value) + " is not within 1 to " + to_string(highest));
  }

  void name(const std::string& field, const std::string& text, std::size_t longest) const {
    that(!text.empty(), field, "it is empty");
    that(text.size() <= longest, field,
         '"' + text + "\" is longer than " + to_string(longest) + " characters");
    // The deployment writer puts names between quotation marks without escaping them, so these
    // characters would break its XML.
    that(text.find_first_of("\"<>&") == text.npos, field, "it holds a character that XML reserves");
  }

  void module_name(const std::string& field, const std::string& text) const {
    name(field, text, platform::max_module_name_length);
    that(pack_name(text).has_value(), field, '"' + text + "\" cannot be the name of a module");
  }

 private:
  std::string subject_;
};

// try_emplace() keeps a timing that is already there, so the order decides: if the NC class is
// class 3, it gets the machine's cycle and not 10 ms. The checks follow the filling and so cover
// configured and added classes alike.
void complete_task_classes(Machine& machine) {
  machine.task_classes.try_emplace(machine.nc_task_class, TaskClassDescription{machine.cycle});
  machine.task_classes.try_emplace(first_class, TaskClassDescription{machine.cycle});
  machine.task_classes.try_emplace(link_class, TaskClassDescription{link_cycle});
  for (const auto& [task_class, timing] : machine.task_classes) {
    const Check check{"task class", to_string(task_class.number)};
    check.number("number", task_class.number, platform::task_class_count);
    check.that(timing.cycle > 0us, "cycle", "it must be longer than 0");
  }
}

// The presence of a kind is checked first, because the limit for the node depends on it. Channels
// count from 1 here; the configuration writer subtracts 1.
void check_place(const AxisDescription& axis, const Check& check) {
  check.that(axis.interface_kind.has_value(), "interface_kind",
             "put it on_software_drive or on_powerlink");
  check.that(axis.interface_kind != InterfaceKind::Can, "interface_kind", "CAN is not supported");
  check.name("interface_name", axis.interface_name, longest_interface_name);
  const bool on_bus = axis.interface_kind == InterfaceKind::Powerlink;
  check.number("node", axis.node, on_bus ? highest_node : highest_software_node);
  check.number("channel", axis.channel, max_drive_channels);
}

void check_equipment(const AxisDescription& axis, const Check& check) {
  const bool on_bus = axis.interface_kind == InterfaceKind::Powerlink;
  if (!on_bus && axis.type == NcObjectType::Axis) {
    // A derived name is checked with its suffix, so "_HW" takes three of the permitted characters.
    // The field in the complaint tells which of the two the user has to change.
    check.name(axis.hardware_variable ? "hardware_variable" : "name with \"_HW\"",
               hardware_variable_of(axis), longest_hardware_name);
  } else {
    const char* complaint = "only a real axis on a software drive has one";
    check.that(!axis.plant, "plant", complaint);
    check.that(!axis.hardware_variable, "hardware_variable", complaint);
  }
  // An unset name passes, since write_init_modules() chooses one later, and an empty name means
  // that the axis wants no module.
  if (axis.init_module && !axis.init_module->empty()) {
    check.module_name("init_module", *axis.init_module);
  }
  for (const ParameterTable& table : axis.parameter_tables) {
    check.module_name("parameter_tables", table.name);
  }
  for (const InitialParameter& parameter : axis.initial_parameters) {
    check.that(on_bus, "initial_parameters", "a software drive takes a parameter table instead");
    check.that(parameter.data.size() <= longest_initial_parameter, "initial_parameters",
               "a value is too long");
  }
}

// The tuple holds references into the axis, so it must not outlive it. The type is part of the
// place: a real and a virtual axis may share a node and channel, two real ones may not.
auto place_of(const AxisDescription& axis) {
  return std::tie(axis.interface_kind, axis.interface_name, axis.node, axis.channel, axis.type);
}

void complete_axes(Machine& machine) {
  for (auto axis = machine.axes.begin(); axis != machine.axes.end(); ++axis) {
    const Check check{"axis", axis->name};
    check.name("name", axis->name, longest_axis_name);
    check_place(*axis, check);
    check_equipment(*axis, check);
    // Comparing with the earlier axes only covers each pair once and blames the later axis of the
    // two.
    for (auto earlier = machine.axes.begin(); earlier != axis; ++earlier) {
      check.that(earlier->name != axis->name, "name", "another axis has it too");
      // Axes without a structure are exempt, so several of them may have a null pointer.
      check.that(!axis->structure || earlier->structure != axis->structure, "structure",
                 "it is that of \"" + earlier->name + '"');
      check.that(place_of(*earlier) != place_of(*axis), "node",
                 to_string(axis->node) + " is taken by \"" + earlier->name + '"');
    }
    // These calls add the interface or drive when there is none and otherwise change nothing. Two
    // axes on different channels of one node thus share a single drive.
    if (axis->interface_kind == InterfaceKind::Powerlink) {
      machine.powerlink(axis->interface_name).drive(axis->node);
    } else {
      machine.software_interface(axis->interface_name);
    }
  }
}

void check_drive(const BusDescription& bus, const DriveDescription& drive) {
  const Check check{"drive", station_name(bus.name, drive.node)};
  check.number("node", drive.node, highest_node);
  check.that(drive.mapping.size() <= max_drive_channels, "mapping", "it has too many channels");
  for (const ChannelMapping& mapping : drive.mapping) {
    for (const PdoEntry& entry : entries_of(mapping)) {
      // An entry may end exactly at the safety offset, but not reach past it.
      check.that(entry.offset + entry.length <= safety_offset, "mapping",
                 "an entry ends behind byte " + to_string(safety_offset));
    }
  }
}

void complete_interfaces(Machine& machine) {
  for (BusDescription& bus : machine.buses) {
    const Check check{"bus", bus.name};
    check.name("name", bus.name, longest_interface_name);
    check.that(bus.cycle >= 0us, "cycle", "it is negative");
    check.that(bus.prescale != 0, "prescale", "it is 0");
    check.that(broadcast_block_offset + bus.broadcast_block_size <= frame_size,
               "broadcast_block_size", "the block does not fit into a frame");
    // A cycle of 0 stands for the NC class's cycle. at() finds that class because
    // complete_task_classes() has entered it.
    if (bus.cycle == 0us) bus.cycle = machine.task_classes.at(machine.nc_task_class).cycle;
    for (const DriveDescription& drive : bus.drives) check_drive(bus, drive);
  }
  for (const SoftwareInterfaceDescription& interface : machine.software_interfaces) {
    const Check check{"software interface", interface.name};
    // One character less than for a bus, because the name field in a software interface's record
    // has 31 bytes instead of 32.
    check.name("name", interface.name, longest_interface_name - 1);
    // Class 0 is no class of its own: task_class_of() replaces it with the NC class.
    check.that(
        interface.task_class.number == 0 || machine.task_classes.contains(interface.task_class),
        "task_class", "the machine has no such class");
  }
}

void complete_tick(Machine& machine) {
  Duration& tick = machine.platform.tick;
  // A tick that was set is kept. Otherwise it becomes the shortest cycle: classes of 2 ms and 10
  // ms with a bus of 1 ms give 1 ms.
  if (tick > 0us) return;
  tick = Duration::max();
  for (const auto& [task_class, timing] : machine.task_classes) tick = std::min(tick, timing.cycle);
  for (const BusDescription& bus : machine.buses) tick = std::min(tick, bus.cycle);
}

void declare_axis_variables(Machine& machine) {
  for (const AxisDescription& axis : machine.axes) {
    if (axis.structure != nullptr) machine.add_variable(axis.name, *axis.structure);
  }
  // The views point into the variables' names, so the list must not change while this loop runs.
  // It comes after the axes' variables are added, so that a clash between an axis and a variable
  // is found too.
  std::set<std::string_view> names;
  for (const Variable& variable : machine.variables) {
    Check{"variable", variable.name}.that(names.insert(variable.name).second, "name",
                                          "another variable has it too");
  }
}

}  // namespace

// The axes must precede the interfaces, or the ones they add would go unchecked and keep a cycle
// of 0. The tick must follow the interfaces, or such a 0 would become the minimum.
Machine completed(Machine machine) {
  complete_task_classes(machine);
  complete_axes(machine);
  complete_interfaces(machine);
  complete_tick(machine);
  declare_axis_variables(machine);
  return machine;
}

std::string hardware_variable_of(const AxisDescription& axis) {
  // Only an unset name gets the default; an empty one is returned as it is, and check_equipment()
  // refuses it for a real axis on a software drive.
  return axis.hardware_variable.value_or(axis.name + "_HW");
}

TaskClass task_class_of(const Machine& machine, const AxisDescription& axis) {
  // The result of the search is used without a test, so the axis must be on a software interface
  // of a completed machine.
  const auto interface = std::ranges::find(machine.software_interfaces, axis.interface_name,
                                           &SoftwareInterfaceDescription::name);
  return interface->task_class.number != 0 ? interface->task_class : machine.nc_task_class;
}

}  // namespace kvx10::host
