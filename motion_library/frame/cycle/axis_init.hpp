// Brings an axis from power-on to running, and back there whenever its drive has been away.
//
//     AwaitDrive → acknowledge a restart → send the parameter groups → write the message mode,
//     the period and the software end mode → Running ⇄ Tracking
//
// A lost network leads back to AwaitDrive. A failure is left only through `MC_Reset`.
#pragma once

#include <cstdint>

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// A block holds the axis's lock for a moment within one call. A lock that the hook has found taken
/// in so many NC cycles in a row was left by a task that ended while it held it.
inline constexpr std::uint16_t abandoned_lock_cycles = 1000;

/// One step, in every NC cycle.
void run_axis(McObj& axis);

}  // namespace kvx10::mc
