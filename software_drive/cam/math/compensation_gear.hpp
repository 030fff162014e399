// Compensation gears: the transitions that take a slave from one speed to another, within its
// limits, while the master travels on. They are written as cam polynomials.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <kvx10/cam_profile.hpp>

namespace kvx10::gdv {

/// What the slave may do within a gear, in units, seconds and their quotients.
struct GearLimits {
  float max_speed = 1.0f;
  float min_speed = 0.0f;      ///< signed; below 0 the slave may swing back
  float acceleration1 = 1.0f;  ///< of the first phase, from the start speed to the cruise speed
  float acceleration2 = 1.0f;  ///< of the second phase, on to the end speed
  float jolt_time = 0.0f;      ///< only for speed transitions that are limited by acceleration
};

struct CompGearPars {
  float master_distance = 0.0f;
  float slave_distance = 0.0f;
  float start_speed = 0.0f;
  float end_speed = 0.0f;
  float master_speed = 1.0f;
  GearLimits limits;
};

/// The last limit that a gear could not hold. The gear is written all the same.
enum class GearLimit : std::uint8_t {
  None = 0,
  StartSpeed = 1,
  EndSpeed = 2,
  SpeedTooHigh = 3,
  SpeedTooLow = 4,
  Acceleration = 5,
  SlaveDistance = 6,
};

inline constexpr std::size_t gear_sections = 7;
inline constexpr std::size_t transition_sections = 3;

/// Writes the gear that covers both distances: a ramp, a cruise and a second ramp.
GearLimit init_compgear(const CompGearPars& gear, std::span<CamPolynomial, gear_sections> records);

/// What decides how long a speed transition takes.
enum class TransitionBy : std::uint8_t { Acceleration = 1, MasterDistance = 2, SlaveDistance = 3 };

struct SpeedTransition {
  GearLimit exceeded;
  float master_length;
  float slave_length;
};

/// Writes a single ramp from the start speed to the end speed.
SpeedTransition init_compgear_v(TransitionBy type, const CompGearPars& gear,
                                std::span<CamPolynomial, transition_sections> records);

/// The shortest master distance in which the limits allow the slave distance.
std::optional<float> sx_min_compgear(const CompGearPars& gear);

/// The farthest that the limits let the slave get within the master distance.
std::optional<float> sy_pos_max_compgear(const CompGearPars& gear);
std::optional<float> sy_neg_max_compgear(const CompGearPars& gear);

}  // namespace kvx10::gdv
