// "Undo, then report": a block that has set the axis going does not fail on the spot. It notes the
// error in its `PendingErrorID`, brings the axis to rest or puts its settings back, and only then
// shows the error.
#pragma once

#include "frame/block/step.hpp"

namespace kvx10::mc {

/// Goes on in the state `undo`. The first error is the one that counts.
template <class Fb>
Step undo_then_fail(Fb& fb, ErrorCode error, StateNumber undo) {
  if (fb.PendingErrorID == ErrorCode::None) fb.PendingErrorID = error;
  return go_to(undo);
}

/// For the end of the undoing: the failure that has waited for it, if any.
template <class Fb>
[[nodiscard]] Obstacle pending_error(const Fb& fb) {
  return fail_on(fb.PendingErrorID);
}

}  // namespace kvx10::mc
