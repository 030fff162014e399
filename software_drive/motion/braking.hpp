// The arithmetic of braking in whole cycles, where the speed falls by one deceleration step each
// cycle. Speeds are in units per cycle, decelerations in units per cycle².
#pragma once

#include <algorithm>
#include <cmath>

#include <kvx10/gdv/drive_error.hpp>

namespace kvx10::gdv {

/// The highest speed from which braking, this cycle's step included, covers exactly `distance`.
/// The deceleration and the result have the sign of the distance.
inline float stop_speed(float distance, float deceleration) {
  // Stays a float: with a tiny deceleration it exceeds every integer type.
  const float cycles = std::trunc(std::sqrt(2.0f * distance / deceleration + 0.25f) - 0.5f);
  return distance / (cycles + 1.0f) + deceleration * cycles / 2.0f;
}

/// The stop speed for a distance of `room` to an end, and 0 at or beyond it.
inline float stop_speed_within(float room, float deceleration) {
  return room > 0.0f ? stop_speed(room, deceleration) : 0.0f;
}

/// Whether the stop speed for `distance` is surely above `speed`, for a speed and a deceleration
/// of 0 or more. On most of the way it is, and this is much cheaper to find out than the stop speed
/// itself: the stop speed exceeds sqrt(2 distance deceleration) - deceleration, the test puts the
/// root above 1.4 (speed + deceleration), and so the stop speed above 1.4 speed, far beyond any
/// rounding. False says nothing; then only the stop speed tells.
inline bool far_from_braking(float distance, float speed, float deceleration) {
  const float bound = speed + deceleration;
  return distance * deceleration > bound * bound;
}

/// The signed distance that is still covered when braking from `speed` begins in the next cycle.
inline float invspf_delta_x(float speed, float deceleration) {
  const float first_step = std::max(std::abs(speed) - deceleration, 0.0f);
  if (first_step == 0.0f) return 0.0f;
  const float cycles = first_step / deceleration;
  const float whole_cycles = std::trunc(cycles);
  return std::copysign((whole_cycles + 1.0f) * deceleration * (cycles - whole_cycles * 0.5f),
                       speed);
}

/// The deceleration for which `speed` is the stop speed of `distance`.
inline float invspf_b_ta(float distance, float speed) {
  const float length = std::abs(distance);
  const float pace = std::max(std::abs(speed), epsilon);
  if (length < pace) return pace;
  const float cycles = std::max(std::trunc(2.0f * length / pace - 1.0f), 1.0f);
  return 2.0f * (pace - length / (cycles + 1.0f)) / cycles;
}

}  // namespace kvx10::gdv
