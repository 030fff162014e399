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

/// Ends the initialisation with `failure`, which blocks then report (`initDone`).
inline InitState give_up(McObj& axis, InitState failure) {
  axis.init.done = true;
  return failure;
}

/// The step of an axis whose object is deployed and whose structure points back to it.
void run_deployed_axis(McObj& axis, const NcObj& object);

/// One step, in every NC cycle. Inline: an object that is not deployed, as most virtual axes are,
/// then ends its step in the loop over the axes. Returns whether the step has given the axis up for
/// good, because its object is not deployed: the start fixes the deployment, and nothing else
/// writes the initialisation of such an axis, so its later steps would find it as they left it.
inline bool run_axis(McObj& axis) {
  const NcObj& object = *axis.nc_object;
  if (object.plcopen_disabled) return false;
  // Neither of these touches what the lock guards, so they need not wait for it. An object that
  // is not deployed then costs no lock in any cycle.
  //
  // Nor does such an object's structure need to be read, as most virtual axes' are in no other
  // pass of the cycle. The start fixes the deployment, so the object has failed for good, and a
  // block reaches it only through a structure that points back to it (`Library::find`), failing
  // for the structure itself otherwise. Only a structure whose first word is wrong while the cycle
  // runs and right again at the block's call tells the order of the two tests: the block then sees
  // that the object has failed rather than that its structure was invalid.
  if (!object.deployed) {
    axis.init.state = give_up(axis, InitState::Failed);
    return true;
  }
  if (!axis.structure_points_back()) {
    axis.init.state = InitState::StructureInvalid;
    return false;
  }
  run_deployed_axis(axis, object);
  return false;
}

}  // namespace kvx10::mc
