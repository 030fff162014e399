// Brings an axis from power-on to running, and back there whenever its drive has been away.
//
//     AwaitDrive → acknowledge a restart → send the parameter groups → write the message mode,
//     the period and the software end mode → Running ⇄ Tracking
//
// A lost network leads back to AwaitDrive. A failure is left only through `MC_Reset`.
#pragma once

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// One step, in every NC cycle.
void run_axis(McObj& axis);

}  // namespace kvx10::mc
