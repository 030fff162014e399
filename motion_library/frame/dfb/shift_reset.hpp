// A coupling that starts begins without the phase and offset shifts of the one before.
#pragma once

#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {

/// Adds the entries that set the shifts of the axis back to 0. False, with nothing added, while the
/// pools are locked.
[[nodiscard]] bool ResetPhaseAndOffsetShift(McObj& axis, ListWriter& list);

}  // namespace kvx10::mc
