/// Software node selection: a drive without a node switch takes its number from a broadcast, if one
/// of its digital inputs says that it is meant.
#pragma once

#include "core/errors/result.hpp"
#include "network/polling.hpp"

namespace kvx10::nc {

struct NcMod;

/// How long a drive may take to appear on the network after it has been switched on or reset.
inline constexpr Ticks boot_timeout = ticks_of_seconds(45);

/// Offers the number until the drive answers under it with its boot state.
Result<> SelectSwNodeNr(NcMod& mod);

}  // namespace kvx10::nc
