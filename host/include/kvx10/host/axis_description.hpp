// One axis or virtual axis of a `Machine`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <kvx10/axis.hpp>
#include <kvx10/export.hpp>
#include <kvx10/host/modules.hpp>
#include <kvx10/host/plant.hpp>

namespace kvx10::host {

/// The interface that an axis is on unless it names another.
inline constexpr const char* default_interface = "If1";

enum class Simulation : std::uint8_t { Off, Standard, Complete };

/// An attribute of an object in the deployment table.
struct Attribute {
  std::string name;
  std::string value;
};

/// A parameter that the configuration module holds for a POWERLINK drive's start-up.
struct InitialParameter {
  ParId par_id{};
  Buffer data;
  std::uint16_t version_from = 0;  ///< Drives with an older operating system skip it.
};

struct ParameterTable {
  std::string name;
  std::vector<TableParameter> parameters;
};

/// The values with which an axis can move at once: 10000 units a revolution, at most 100000
/// units/s and 1000000 units/s², software ends at ±8000000 units.
KVX10_EXPORT KVX10AXIS_typ default_axis_parameters(NcObjectType type = NcObjectType::Axis);

struct KVX10_EXPORT AxisDescription {
  std::string name;
  NcObjectType type = NcObjectType::Axis;
  KVX10AXIS_typ* structure = nullptr;  ///< Null leaves the structure to the NC manager.

  std::optional<InterfaceKind> interface_kind;
  std::string interface_name = default_interface;
  unsigned node = 0;
  unsigned channel = 1;  ///< 1 to 3, as the deployment counts them.

  /// What the INIT parameter module puts into the structure: set any parameter here.
  KVX10AXIS_typ parameters = default_axis_parameters(type);

  /// The name of that module. Axes that leave it unset share "axinit" as far as their parameters
  /// agree, and get "axinit2" and so on where they don't. An empty name means no module.
  std::optional<std::string> init_module;

  /// A module holds only the parameters that differ from the NC manager's presets, and saving
  /// keeps only those. A complete one holds them all.
  bool complete_init_module = false;

  /// Unset, an axis on a software drive is simulated unless it has a plant or hardware variable.
  std::optional<Simulation> simulation;
  std::optional<std::string> hardware_variable;
  std::shared_ptr<Plant> plant;

  std::vector<InitialParameter> initial_parameters;
  std::vector<ParameterTable> parameter_tables;
  std::vector<Attribute> attributes;  ///< Each adds to, or replaces, one that the rest gives.

  AxisDescription& on_software_drive(unsigned node_number,
                                     std::string interface = default_interface);

  /// On an emulated drive; `Machine::powerlink().drive(node)` describes that further.
  AxisDescription& on_powerlink(unsigned node_number, std::string interface = default_interface);
  AxisDescription& on_channel(unsigned number);

  /// `change` gets `parameters`: `with_parameters([](auto& p) { p.limits.jolt_time = 0.01f; })`.
  template <class Change>
  AxisDescription& with_parameters(Change change) {
    change(parameters);
    return *this;
  }

  AxisDescription& with_init_module(std::string module_name);
  AxisDescription& without_init_module();
  AxisDescription& with_complete_init_module();

  /// The PLCopen period in drive units (0 for none), and the drive units in one axis unit.
  AxisDescription& with_period(std::int32_t period, std::uint32_t units_factor = 1);

  AxisDescription& with_simulation(Simulation mode);

  /// Names a hardware structure that the application declares and serves itself.
  AxisDescription& with_hardware_variable(std::string variable_name);
  AxisDescription& with_plant(std::shared_ptr<Plant> model);

  /// The plants of <kvx10/host/plants.hpp> with their default settings.
  AxisDescription& with_servo_plant();
  AxisDescription& with_stepper_plant();

  template <class Model>
  [[nodiscard]] Model& plant_as() const {
    return dynamic_cast<Model&>(*plant);
  }

  /// The value travels with the width of its C++ type.
  template <Scalar T>
  AxisDescription& with_initial_parameter(ParId par_id, T value) {
    initial_parameters.push_back({par_id, to_buffer(bytes_of(value))});
    return *this;
  }

  /// An XML table, stored under `table_name`, that the start-up sends to the drive.
  AxisDescription& with_parameter_table(std::string table_name, std::vector<TableParameter> table);

  AxisDescription& with_attribute(std::string attribute_name, std::string value);
};

}  // namespace kvx10::host
