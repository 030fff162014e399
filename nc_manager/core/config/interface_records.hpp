/// The interface records in the data of `kvx10cfg`.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/config/configuration.hpp"
#include "core/errors/result.hpp"

namespace kvx10::nc {

/// The length of a configuration without interfaces.
inline constexpr std::size_t min_configuration_length = 36;

/// The room that `read_interfaces` may need behind the data.
inline constexpr std::size_t added_record_length = 440;

/// A first POWERLINK interface with this prefix stands for a software-drive interface.
inline constexpr std::string_view software_drive_prefix = "GDV.";

/// The highest node number, and so the most nodes, of an interface.
[[nodiscard]] std::size_t max_node_number(InterfaceKind kind);

/// Fills the interfaces from `config.data`, which grows into `storage` when a record is added.
Result<> read_interfaces(NcConfig& config, MutableBytes storage);

/// Sorts the node lists, and writes them and the task classes back into `config.data`.
void complete_interfaces(NcConfig& config);

/// What the readers report when the platform has no memory; the information is the size.
[[nodiscard]] ErrorRecord out_of_memory(std::size_t size);

}  // namespace kvx10::nc
