// The list entries with which every kind of basis movement gives the drive its speeds and ramps.
#pragma once

#include "frame/block.hpp"

namespace kvx10::mc {

/// What a block asks for, in drive units.
struct Profile {
  float velocity = 0;
  float acceleration = 0;
  float deceleration = 0;
};

/// A ramp of the drive's basis movements, and where `SpeedsAndRamps` holds it.
struct BasisRamp {
  AxisPar par;
  float SpeedsAndRamps::*member;
};

/// In the order in which they are sent.
inline constexpr BasisRamp basis_ramps[] = {
    {AxisPar::PositiveAcceleration, &SpeedsAndRamps::positive_acceleration},
    {AxisPar::PositiveDeceleration, &SpeedsAndRamps::positive_deceleration},
    {AxisPar::NegativeAcceleration, &SpeedsAndRamps::negative_acceleration},
    {AxisPar::NegativeDeceleration, &SpeedsAndRamps::negative_deceleration},
};

/// The profile for both directions. Where it leaves a value unset and the application has chosen a
/// limit set, that set's values stand in.
[[nodiscard]] SpeedsAndRamps apply_limit_set(const McObj& axis, const Profile& profile);

/// Both speeds, unless the drive has them. A direction whose speed limit is 0 is closed.
void add_speeds(ListWriter& list, McObj& axis, const SpeedsAndRamps& values);

/// The four ramps, unless the drive has them.
void add_ramps(ListWriter& list, McObj& axis, const SpeedsAndRamps& values);

}  // namespace kvx10::mc
