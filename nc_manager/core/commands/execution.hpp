/// Runs one step of the command that an axis or a virtual axis has. Always in the NC task class and
/// under `Locks::variables`.
#pragma once

#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;

[[nodiscard]] Progress command_execute(NcObj& object);
[[nodiscard]] Progress hprio_command_execute(NcObj& object);

}  // namespace kvx10::nc
