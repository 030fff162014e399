/// How a drive takes part in the network initialisation: the attribute `NetworkInit`.
#pragma once

#include <cstdint>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct DeploymentRecord;
struct NcConfig;

/// The digital input by which a drive is told that a node number is meant for it.
enum class NodeSelectInput : std::uint8_t {
  None = 0,
  ReferenceSwitch = 1,
  PositiveEndSwitch = 2,
  NegativeEndSwitch = 4,
  Trigger1 = 8,
  Trigger2 = 16,
};

struct NetworkInitPar {
  bool basis_init_off = false;
  bool automatic_init_off = true;
  bool software_node_selection = false;
  NodeSelectInput input = NodeSelectInput::None;
  bool input_level = false;
  bool defined_by_manager = false;
  bool defined_by_module = false;

  /// As the axis structures show it.
  [[nodiscard]] std::uint16_t configuration_word() const;
};

/// Applies the record's `NetworkInit`, if it has one, to the settings of the manager or a module.
Result<> read_NetworkInit(NetworkInitPar& parameters, const DeploymentRecord& record);

/// What the manager objects of the deployment say.
struct ManagerAttributes {
  std::uint32_t flags = 0;      ///< `NcManCtrl`
  NetworkInitPar network_init;  ///< The default for every module, from the configuration too.
  ErrorRecord error;            ///< Becomes the start-up error.
};
[[nodiscard]] ManagerAttributes read_depl_nc_man_attr(const NcConfig& config);

}  // namespace kvx10::nc
