/// Reads the deployment tables: which NC objects exist, where, and with which options.
/// Whatever fails here has been logged.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/config/configuration.hpp"

namespace kvx10::nc {

/// The number of elements in all tables.
[[nodiscard]] std::optional<std::size_t> count_nc_obj_depl(const ConfigEnvironment& environment,
                                                           const NcConfig& config);

/// Fills `config.deployment`, which lies in `storage`, and adds the axes' nodes to the interfaces.
[[nodiscard]] bool read_nc_depl(const ConfigEnvironment& environment, NcConfig& config,
                                std::span<DeploymentRecord> storage);

}  // namespace kvx10::nc
