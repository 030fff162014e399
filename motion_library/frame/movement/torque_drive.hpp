// What the blocks that use or leave torque mode share: which axes have a torque controller, the
// axis states from which torque mode may start, the values in the drive's units, the torque shadows
// and the way back to the position controller.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "frame/block.hpp"

namespace kvx10::mc {

/// The bits of the drive's torque status word.
namespace torque_status {
inline constexpr std::uint16_t active = 1 << 0;   ///< Torque mode runs on the drive.
inline constexpr std::uint16_t reached = 1 << 1;  ///< The set torque has been reached.
inline constexpr std::uint16_t bit_2 = 1 << 2;
}  // namespace torque_status

/// 29235 unless the axis is real and its drive has a torque controller; also used by the load
/// limiters and speed control.
[[nodiscard]] ErrorCode check_torque_drive(const McObj& axis);

/// Whether the drive can take every one of these inputs: none is NaN or infinite.
[[nodiscard]] inline bool all_finite(std::initializer_list<float> inputs) {
  return std::ranges::all_of(inputs, [](float input) { return std::isfinite(input); });
}

/// The axis states in which torque mode may begin.
[[nodiscard]] bool allows_torque_mode(McAxisState state);

/// Another block has stopped the axis, switched it off or is homing it.
[[nodiscard]] inline bool is_taken_away(const McObj& axis) {
  return is_one_of(axis.state, McAxisState::Stopping, McAxisState::Disabled, McAxisState::Homing);
}

/// Makes the next list send every torque value again.
void invalidate_torque_shadows(McObj& axis);

/// Once after each drive restart, while the drive is there.
void renew_stale_torque_shadows(McObj& axis);

/// A speed or acceleration in drive units as the torque controller takes it, in encoder
/// revolutions.
[[nodiscard]] float drive_to_motor(const McObj& axis, float value);

/// The other way round.
[[nodiscard]] float motor_to_drive(const McObj& axis, float value);

/// A speed or acceleration [units] of the axis as the torque controller takes it.
[[nodiscard]] inline float to_motor(const McObj& axis, float value) {
  return drive_to_motor(axis, axis.modulo.to_drive(value));
}

/// The acceleration limit: at most the axis's maximum, which is also taken for 0 or below.
[[nodiscard]] float torque_acceleration(const McObj& axis, float acceleration);

[[nodiscard]] inline bool counts_inverted(const McObj& axis) {
  return axis.app->encoder.count_direction == CountDirection::Inverted;
}

/// The torque ramp as the drive takes it: 0 is a step.
[[nodiscard]] float torque_ramp(float ramp);

/// The torque status word that a block reads cyclically.
[[nodiscard]] std::uint16_t torque_status_word(const McObj& axis, std::uint16_t read_position);

/// For an axis in torque mode: hands it back to the position controller, which takes the turning
/// motor over with `deceleration` [drive units/s²]. Adds nothing in any other state.
void leave_torque_mode(ListWriter& list, McObj& axis, float deceleration);

}  // namespace kvx10::mc
