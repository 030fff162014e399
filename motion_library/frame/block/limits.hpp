// The limits and the override of an axis, as blocks use and change them.
#pragma once

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// Whether a ramp [drive units/s²] is too small to be meant, so that a limit stands in for it.
[[nodiscard]] constexpr bool is_unset_ramp(float ramp) { return static_cast<double>(ramp) <= 0.1; }

/// The limits of an axis. A virtual axis has none, and its basis-movement parameters stand in.
[[nodiscard]] inline const SpeedsAndRamps& own_limits(const McObj& axis) {
  return axis.is_virtual() ? axis.app->basis.parameters : axis.app->limits.maximum;
}

/// The deceleration [drive units/s²] to stop with when `requested` is asked for: that of the
/// chosen limit set if it is unset, and never more than a real axis may do.
[[nodiscard]] float CopyDecelLimit(const McObj& axis, float requested);

/// The NC manager passes the new override on to the drive. 1 leaves speeds and ramps as they are.
void SetOverride(McObj& axis, float velocity_factor, float acceleration_factor);

/// Sets all PLCopen parameters as the axis structure has them.
void setPLCopenParameters(McObj& axis);

/// Converts only the limits anew, after a change of the units factor.
void scale_plcopen_limits(McObj& axis);

/// Once the drive has the limits of the axis structure: PLCopen parameters 2 to 16, and the speed
/// limits of the movement blocks. Those stay in drive units; a virtual axis has none.
void take_limits(McObj& axis);

/// Once the drive has the basis-movement parameters: PLCopen parameters 1000 to 1006, and the
/// shadows of what the drive now holds.
void take_basis_parameters(McObj& axis);

}  // namespace kvx10::mc
