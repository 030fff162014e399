// While the axis homes against a block it runs with error limits of its own.
#pragma once

#include <kvx10/gdv/drive_error.hpp>

namespace kvx10::gdv {

struct GdvAxis;

/// Saves the axis's limits and sets those for homing. A refusal leaves the axis's in place.
DriveError use_block_limits(GdvAxis& axis);

void reset_limits(GdvAxis& axis);

}  // namespace kvx10::gdv
