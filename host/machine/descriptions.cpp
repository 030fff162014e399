// The functions with which a description is put together.

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <kvx10/host/machine.hpp>

namespace kvx10::host {
namespace {

/// The element whose `key` is `value`; it is added when there is none.
template <class Element, class Key>
Element& find_or_add(std::deque<Element>& elements, Key Element::*key, const Key& value) {
  // The search is linear, and the first match counts. Growing a deque at its end leaves references
  // to its elements valid, so a description obtained earlier can still be used after others are
  // added.
  const auto found = std::ranges::find(elements, value, key);
  if (found != elements.end()) return *found;
  Element& added = elements.emplace_back();
  added.*key = value;
  return added;
}

}  // namespace

// Machine ----------------------------------------------------------------------------------------

Machine Machine::bare(Duration cycle) {
  using namespace module_names;
  // data_modules() skips these names wherever a module comes from, so adding a module under one of
  // them has no effect while the name is in the set.
  return {.cycle = cycle,
          .omitted_modules = {module_names::manager, library, software_drive, configuration,
                              deployment}};
}

// Only the address of the structure is kept, so it must outlive the use of the description. A name
// given twice is not noticed here but in completed().
AxisDescription& Machine::add_axis(std::string name, KVX10AXIS_typ& structure) {
  return axes.emplace_back(AxisDescription{std::move(name), NcObjectType::Axis, &structure});
}

AxisDescription& Machine::add_virtual_axis(std::string name, KVX10AXIS_typ& structure) {
  return axes.emplace_back(AxisDescription{std::move(name), NcObjectType::VirtualAxis, &structure});
}

// Unlike the look-ups of interfaces below, this one throws for an unknown name and adds nothing.
AxisDescription& Machine::axis(const std::string& name) {
  const auto found = std::ranges::find(axes, name, &AxisDescription::name);
  if (found == axes.end()) throw std::invalid_argument{"the machine has no axis \"" + name + '"'};
  return *found;
}

SoftwareInterfaceDescription& Machine::software_interface(const std::string& name) {
  return find_or_add(software_interfaces, &SoftwareInterfaceDescription::name, name);
}

BusDescription& Machine::powerlink(const std::string& name) {
  return find_or_add(buses, &BusDescription::name, name);
}

Machine& Machine::add_task_class(TaskClass task_class, Duration class_cycle, Duration tolerance) {
  // Replaces the timing of a class that is already there, whereas completion only adds missing
  // ones.
  task_classes[task_class] = {class_cycle, tolerance};
  return *this;
}

Machine& Machine::add_module(ModuleBytes module) {
  modules.push_back(std::move(module));
  return *this;
}

Machine& Machine::add_file_device(std::string device, std::string folder) {
  // A second folder for the same device replaces the first.
  file_devices[std::move(device)] = std::move(folder);
  return *this;
}

Machine& Machine::without_module(std::string name) {
  omitted_modules.insert(std::move(name));
  return *this;
}

// Axes -------------------------------------------------------------------------------------------

AxisDescription& AxisDescription::on_software_drive(unsigned node_number, std::string interface) {
  // Kind, interface and node are replaced together, so the last call decides where the axis is.
  // The channel stays as it was, and the values are checked only on completion.
  interface_kind = InterfaceKind::SoftwareDrive;
  interface_name = std::move(interface);
  node = node_number;
  return *this;
}

AxisDescription& AxisDescription::on_powerlink(unsigned node_number, std::string interface) {
  interface_kind = InterfaceKind::Powerlink;
  interface_name = std::move(interface);
  node = node_number;
  return *this;
}

AxisDescription& AxisDescription::on_channel(unsigned number) {
  // Counts from 1, unlike the channel of ChannelMapping::basic(), which counts from 0.
  channel = number;
  return *this;
}

AxisDescription& AxisDescription::with_init_module(std::string module_name) {
  init_module = std::move(module_name);
  return *this;
}

// The empty name is not the same as an unset one: it keeps the axis without a module, while an
// unset name gets a generated module.
AxisDescription& AxisDescription::without_init_module() { return with_init_module(""); }

AxisDescription& AxisDescription::with_complete_init_module() {
  // The module then holds its parameter ranges even where they equal the presets, and not just the
  // words that differ.
  complete_init_module = true;
  return *this;
}

AxisDescription& AxisDescription::with_period(std::int32_t period, std::uint32_t units_factor) {
  // The attribute holds both numbers with a comma between them: a period of 3600 and a factor of 1
  // give "3600,1".
  return with_attribute("PLCopen_ModPos",
                        std::to_string(period) + ',' + std::to_string(units_factor));
}

AxisDescription& AxisDescription::with_simulation(Simulation mode) {
  simulation = mode;
  return *this;
}

AxisDescription& AxisDescription::with_hardware_variable(std::string variable_name) {
  hardware_variable = std::move(variable_name);
  return *this;
}

AxisDescription& AxisDescription::with_plant(std::shared_ptr<Plant> model) {
  plant = std::move(model);
  // The plant meets the parameters once, at this call, so the order matters when the caller also
  // sets parameters. A null plant is allowed and takes an earlier one away.
  if (plant) plant->suit(parameters);
  return *this;
}

AxisDescription& AxisDescription::with_parameter_table(std::string table_name,
                                                       std::vector<TableParameter> table) {
  parameter_tables.push_back({std::move(table_name), std::move(table)});
  return *this;
}

AxisDescription& AxisDescription::with_attribute(std::string attribute_name, std::string value) {
  // Appended even if the name is there already; the deployment writer lets the last value win.
  attributes.push_back({std::move(attribute_name), std::move(value)});
  return *this;
}

// POWERLINK --------------------------------------------------------------------------------------

ChannelMapping ChannelMapping::basic(unsigned channel) {
  // The entries follow one another without a gap.
  std::size_t next = 0;
  // exchange() returns the old position and moves on by the length. After an entry of 8 bytes at
  // 0, the next one starts at 8.
  const auto take = [&](std::size_t length) {
    return PdoEntry{static_cast<std::uint16_t>(std::exchange(next, next + length)),
                    static_cast<std::uint16_t>(length)};
  };
  ChannelMapping mapping;
  // Channels count from 0 here, and each has a whole frame structure to itself, so channel 1
  // starts one structure behind channel 0.
  next = channel * sizeof(ToDriveFrame);
  mapping.request = take(sizeof(CycParSlot));
  mapping.data_to_drive = take(basic_cyclic_data_size);
  // The other direction has its own frame and so its own position. The calls below must keep their
  // order, because each offset results from the lengths before it.
  next = channel * sizeof(FromDriveFrame);
  mapping.response = take(sizeof(CycParSlot));
  mapping.status = take(sizeof(FromDriveFrame::status));
  mapping.monitor = take(sizeof(MonitorData));
  mapping.data_from_drive = take(basic_cyclic_data_size);
  for (PdoEntry& entry : mapping.drive_to_drive) entry = take(sizeof(DriveToDriveRecord));
  return mapping;
}

unsigned DriveDescription::channel_count() const {
  // Ids up to 4 have one channel, 5 to 11 have two, and 12 and above have three.
  if (korvex_id <= 4) return 1;
  return korvex_id <= 11 ? 2 : 3;
}

DriveDescription& DriveDescription::with_basic_mapping() {
  // Drops an earlier mapping, so a second call does not double the channels. Their number comes
  // from korvex_id as it is now, so that has to be set before.
  mapping.clear();
  for (unsigned channel = 0; channel < channel_count(); ++channel) {
    mapping.push_back(ChannelMapping::basic(channel));
  }
  return *this;
}

DriveDescription& DriveDescription::with_boot_cycle() {
  node_info_word = 1;
  has_identification_block = false;
  cyclic_in_boot_loader = true;
  return *this;
}

DriveDescription& BusDescription::drive(unsigned node) {
  return find_or_add(drives, &DriveDescription::node, node);
}

}  // namespace kvx10::host
