/// The initialisation of a single drive, while all others keep running.
#pragma once

#include <kvx10/error_record.hpp>

#include "network/startup/state.hpp"

namespace kvx10::nc {

struct NcMod;

/// Idle task: takes the drive from `first` to phase 90. False, with `error` set, when a step fails.
[[nodiscard]] bool NetworkInit(NcMod& mod, ErrorRecord& error, InitStep first);

}  // namespace kvx10::nc
