// Stops the slave of a coupling and waits until it stands: the halt that a coupling block sends
// when it has to end its own coupling, and that the automat blocks send before they report an
// error.
//
//     case State::Halting: {
//       const HaltRequest halt{.fb = kind.id, .slave = axis, .list_key = fb.ListKey,
//                              .command = fb.Command};
//       return StopCoupling(halt, fb.Halt).value_or(fail(fb.PendingError));
//     }
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "frame/block/step.hpp"
#include "frame/records/mc_obj.hpp"
#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {

/// A further entry of the stop list, after the halt: a stop of the automat, or a request that a
/// drive function-block network is to forget.
struct HaltEntry {
  ParId par_id;
  std::int32_t value = 0;  ///< The NC manager narrows it to the parameter's type.
};

struct HaltRequest {
  /// The caller's. A type whose `FbProperties` say so also clears the automat's signals first.
  FbId fb;
  McObj& slave;
  std::uint8_t& list_key;
  /// The caller's command number, which owns the slave or, in a change of the caller's running
  /// coupling, is still its last: the wait ends when another command has taken the slave.
  std::uint8_t command = 0;
  /// [drive units/s²]; without it the slave's positive deceleration limit (limit set 2 on a
  /// virtual axis).
  std::optional<float> deceleration;
  std::span<const HaltEntry> further;
  /// Set after a failed list that left the online-change lock set: the lock's release goes first,
  /// and the flag is cleared once the list has been accepted.
  bool* lock_left_set = nullptr;
  /// A slave in a synchronised state is left in `StandStill` when it stands, unless another command
  /// has taken it meanwhile: that command's state stays.
  bool to_standstill = true;
  /// An entry that the drive refuses ends the stop with `ErrorCode::ParListTransferFailed`; else
  /// the stop goes on and waits for the slave, and the caller reports the refusal afterwards.
  bool refusal_fails = true;
};

/// The deceleration [drive units/s²] of a block's halt, from its input [units/s²] by the limit
/// rule; nothing when that leaves no usable ramp (no number, or too small to be meant, as a limit
/// set without ramps gives), so that the stop takes the slave's own limit. A refused or endless
/// halt would leave the block waiting while the automat runs on.
[[nodiscard]] std::optional<float> halt_deceleration(const McObj& slave, float requested);

/// No obstacle once the slave stands, or another command or an error stop has taken it, or a stop
/// has cancelled the list (`progress.list` then tells). The slave's ownership stays as it is: that
/// is the caller's.
[[nodiscard]] Obstacle StopCoupling(const HaltRequest& request, HaltProgress& progress);

}  // namespace kvx10::mc
