// Obtains from the NC manager and the platform what the library works with.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/platform/symbols.hpp>

#include "frame/records/can_net.hpp"
#include "frame/records/mc_list.hpp"

namespace kvx10::mc {

/// Why the library cannot start, as it is logged.
struct StartFailure {
  const char* text;
  std::uint32_t info = 0;
};
using StartResult = std::optional<StartFailure>;

/// Asks for the head of the NC manager's records.
[[nodiscard]] platform::Status request_nc_list(NcList*& nc_list);

/// Whether what `request_nc_list` gave is something that this library can work with.
[[nodiscard]] StartResult check_nc_list(platform::Status status, const NcList* nc_list);

/// Fetches the trace objects and the entries.
[[nodiscard]] StartResult bind_services(McList& list);

/// Fetches the network's NC object. A refusal is logged and leaves the network without one.
void bind_can_network(McCanNet& net, std::uint8_t index);

enum class WhenMissing : std::uint8_t { Silent = 0, Fatal = 1, Warning = 2 };

/// Finds a function that another library exports.
platform::Status GetFPAsLib(const char* name, platform::AnyFunction& function, WhenMissing mode);

}  // namespace kvx10::mc
