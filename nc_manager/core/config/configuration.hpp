/// The NC configuration: the module `kvx10cfg` together with the deployment tables.
/// All that it points to stays allocated until power-off.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <kvx10/bytes.hpp>
#include <kvx10/nc_object.hpp>

#include "core/config/deployment_record.hpp"
#include "core/errors/result.hpp"

namespace kvx10::nc {

struct PlatformFunctionSet;

enum class NetworkInitMode : std::uint8_t {
  BasisInitOff = 0,  ///< Unless the deployment switches it on.
  Normal = 1,
  WaitForDrives = 2,  ///< The start-up does not go on until a drive has answered.
  OnRequest = 3,      ///< The network stays down until an action asks for it.
};

struct NcSettings {
  std::uint16_t trace_records_per_node = 0;
  std::uint16_t max_segment_length = 0;  ///< [bytes]
  std::uint8_t task_class = 1;           ///< Of the NC task.
  bool link_variables = false;           ///< Axes use the process variable of their name.
  bool reset_after_download = false;
  bool report_boot_delays = false;
  bool import_safety_logbook = false;
  NetworkInitMode init_mode = NetworkInitMode::Normal;
  bool automatic_init = false;
  bool broadcast_download = false;
  bool live_sign = false;
  bool allow_reserved_par_ids = false;
  bool trace_action_calls = false;
  bool trace_at_start = false;
  bool long_trace_ring = false;
  bool parallel_cam_transfer = false;
  std::uint8_t cam_transfer_task_class = 0;
  bool ignore_cnc = false;
};

struct InterfaceConfig {
  static constexpr std::size_t max_nodes = 253;

  InterfaceKind kind{};
  std::uint16_t index = 0;  ///< Among the interfaces of its kind.
  std::string_view name;    ///< A terminator follows it in memory.
  /// POWERLINK: of the PLCopen cyclic data, 0 for none. Software drive: of its cycle.
  std::uint8_t task_class = 0;
  bool wide_slots = false;
  std::uint16_t memory_size = 0;  ///< Software drive only [bytes].

  std::array<char, 33> name_storage{};
  std::array<std::uint8_t, max_nodes> node_storage{};
  std::size_t node_count = 0;
  std::size_t listed_node_count = 0;  ///< Those that `kvx10cfg` lists itself.

  /// In ascending order, with those that the deployment has added.
  [[nodiscard]] std::span<const std::uint8_t> nodes() const {
    return {node_storage.data(), node_count};
  }
  [[nodiscard]] bool has_node(unsigned node) const;
  void add_node(unsigned node) { node_storage.at(node_count++) = static_cast<std::uint8_t>(node); }
};

struct NcConfig {
  NcSettings settings;
  Bytes module_image;  ///< Of `kvx10cfg`.
  MutableBytes data;   ///< The copy of its data section, with the completed node lists.

  std::span<InterfaceConfig> can;
  std::span<InterfaceConfig> powerlink;
  std::span<InterfaceConfig> software;
  std::span<DeploymentRecord> deployment;

  bool cnc_present = false;
  /// The task classes of the two copies of the software drive; 0 for a copy that is not needed.
  std::array<std::uint8_t, 2> software_task_classes{};

  // From the manager object of the deployment.
  std::uint32_t idle_task_priority = 0;          ///< `PrioNcIdleTask`
  std::uint32_t config_parameters_disabled = 0;  ///< `KorvexPar_Kvx10cfg_Disabled`

  [[nodiscard]] std::span<InterfaceConfig> interfaces(InterfaceKind kind) const;
  [[nodiscard]] std::size_t node_count() const;
  [[nodiscard]] std::uint32_t trace_record_count() const;
};

/// What the readers need to know of the controller.
struct ConfigEnvironment {
  const PlatformFunctionSet& functions;
  std::uint16_t manager_version = 0;
  bool motion_framework = false;
  bool simulation_target = false;
};

struct ConfigOutcome {
  enum class Status : std::uint8_t { Done, Error, Warning };

  Status status = Status::Done;
  ErrorRecord error;  ///< Empty when the reader has logged the reason itself.
};

/// Phase 0. The manager cannot start after an error or a warning.
[[nodiscard]] ConfigOutcome read_nc_cfg(const ConfigEnvironment& environment, NcConfig& config);

}  // namespace kvx10::nc
