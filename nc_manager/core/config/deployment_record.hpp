/// One `NcObject` element of a deployment table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <kvx10/data_module.hpp>
#include <kvx10/nc_object.hpp>

namespace kvx10 {
struct KVX10AXIS_typ;
}

namespace kvx10::nc {

struct NcObj;

enum class SimulationMode : std::uint8_t { Off = 0, Standard = 1, Complete = 2 };

/// Where a simulation mode comes from.
enum class SimulationOrigin : std::uint8_t { NotGiven = 0, Attribute = 1, SimulationTarget = 2 };

struct ModuloPosition {
  std::uint32_t period = 0;  ///< [units]
  std::uint32_t factor = 0;
};

/// The texts are slices of the table's XML, and empty when the attribute is not given.
struct DeploymentRecord {
  std::string_view name;
  NcObjectType type = NcObjectType::None;
  std::uint8_t software_id = NcDescriptor::nc_manager_id;  ///< Of the table that it came from.
  bool from_mapping_table = false;

  // Where the object lies; the manager object has no place.
  InterfaceKind interface_kind{};
  std::uint16_t interface_index = 0;  ///< Among the interfaces of its kind.
  std::uint16_t node = 0;
  std::uint16_t channel = 0;  ///< 0 to 2.

  std::string_view init_parameter_module;
  std::string_view drive_parameter_tables;  ///< `KorvexParameterModule`: names between commas.
  std::string_view network_init;

  // Axes and virtual axes.
  bool cnc_enabled = false;
  bool plcopen_disabled = false;
  SimulationMode simulation = SimulationMode::Off;
  SimulationOrigin simulation_origin = SimulationOrigin::NotGiven;
  ModuloPosition modulo;
  std::optional<std::uint32_t> cyclic_data_task_class;
  std::string_view hardware_variable;  ///< `GDV_AX_HwPv`

  // The manager object.
  std::optional<std::uint32_t> manager_flags;  ///< `NcManCtrl`
  std::string_view basis_init_number;          ///< `NetBasisInitNr`

  KVX10AXIS_typ* variable = nullptr;  ///< The application's variable of the same name.
  NcObj* object = nullptr;            ///< Set when the objects are laid out.

  [[nodiscard]] constexpr bool is_axis() const {
    return type == NcObjectType::Axis || type == NcObjectType::VirtualAxis;
  }
  [[nodiscard]] constexpr bool belongs_to_cnc() const {
    return cnc_enabled || software_id == NcDescriptor::cnc_manager_id;
  }
};

}  // namespace kvx10::nc
