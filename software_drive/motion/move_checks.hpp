// What the axis checks before it starts a movement or changes the limits of a running one.
#pragma once

#include <cstdint>

#include "motion/axis_generator.hpp"

namespace kvx10::gdv {

/// The speeds and ramps of a configuration, per cycle.
SpeedsAndRamps rates_of(const GdvAxis& axis, MoveConfiguration configuration);

/// The limits of a movement that runs with `rates` under `configuration`.
ProfileLimits limits_of(const GdvAxis& axis, MoveConfiguration configuration,
                        const SpeedsAndRamps& rates);

/// The controller must be on and the axis homed, or without software ends.
DriveError check_start_state(const GdvAxis& axis);

/// Whether a closed limit switch lies in the direction of the sign of `direction`.
bool limit_switch_blocks(const GdvAxis& axis, float direction);

/// Between active software ends a target must not wrap.
DriveError check_target_range(const Generator& generator, std::int64_t target);

/// Limit switches and software ends, for a move to a target and for one in a direction.
DriveError check_sw_hw_end_x_z(const GdvAxis& axis, IntFlo target);
DriveError check_sw_hw_end_v(const GdvAxis& axis, float direction);

// Against the axis limits. `limits` has the override applied.
DriveError check_speed_limits(const GdvAxis& axis, const ProfileLimits& limits);
DriveError check_acceleration_limits(const GdvAxis& axis, const ProfileLimits& limits);

/// A running movement must still be able to stop before the software end with the new `limits`.
DriveError check_b_sw_end(const GdvAxis& axis, const ProfileLimits& limits);

/// All three, with the present overrides; against the axis limits only if `against_axis_limits`.
DriveError check_move_para(const GdvAxis& axis, const ProfileLimits& planned,
                           bool against_axis_limits);

/// Speeds above this, in units/s, would cover more than 31 bits in a cycle.
DriveError check_speed_range(const GdvAxis& axis, float speed);
DriveError check_signed_speed_range(const GdvAxis& axis, float speed);

/// Gives a profile that follows or brakes the cam automat its limits. No override applies.
void set_move_para_cam(GdvAxis& axis);

}  // namespace kvx10::gdv
