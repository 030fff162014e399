// What a basis movement sends to the drive.
#pragma once

#include "single_axis/movement/basis_move.hpp"

namespace kvx10::mc {

/// Checks the inputs that are fixed at the start, and keeps them in drive units.
[[nodiscard]] ErrorCode take_inputs(BasisMoveRecord& fb, const BasisMoveVariant& variant,
                                    const McObj& axis);

/// Whether a velocity move goes in the negative direction if it is started now.
[[nodiscard]] bool heads_negative(const BasisMoveRecord& fb, const McObj& axis);

/// Fills the list from the present speed and ramp inputs. Its last entry starts the movement.
void add_movement(ListWriter& list, BasisMoveRecord& fb, const BasisMoveVariant& variant,
                  McObj& axis);

}  // namespace kvx10::mc
