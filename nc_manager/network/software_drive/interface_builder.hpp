/// Allocates what one interface of a software drive or of the simulation shares with the manager.
#pragma once

#include <functional>
#include <vector>

#include "core/records/records.hpp"

namespace kvx10::nc {

struct SoftwareInterface {
  const InterfaceConfig* config = nullptr;
  MnPresRecord* block = nullptr;
  std::size_t memory_size = 0;
  std::vector<std::reference_wrapper<Channel>> channels;
};

/// Gives `drive` its interface records, and makes the channels' modules drives of this `kind`.
/// False, after a log entry with `log_text`, when there is no memory.
[[nodiscard]] bool hand_over_interfaces(GdvNcCfg& drive, DriveKind kind,
                                        std::span<const SoftwareInterface> interfaces,
                                        const char* log_text);

}  // namespace kvx10::nc
