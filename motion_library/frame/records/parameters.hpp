// The PLCopen parameters of an axis, in axis units. Each comment gives the parameter's number.
#pragma once

#include <cstdint>

#include <kvx10/axis/parameters.hpp>

namespace kvx10::mc {

/// Whose values stand in for a speed or a ramp that a block leaves at 0.
enum class LimitSet : std::uint8_t {
  Maximum = 1,  ///< The limits of the axis.
  Basis = 2,    ///< Its basis-movement parameters.
  None = 255,
};

struct PlcopenParameters {
  /// The `stop_setting` that stops with the block's own deceleration.
  static constexpr std::uint8_t stop_with_block_deceleration = 255;

  // The two that the cycle writes come first, on the line of the axis's position.
  float actual_velocity = 0;               // 10
  float commanded_velocity = 0;            // 11, before the override
  float commanded_position = 0;            // 1
  float positive_software_limit = 0;       // 2
  float negative_software_limit = 0;       // 3
  bool positive_limit_enabled = false;     // 4
  bool negative_limit_enabled = false;     // 5
  bool lag_monitoring_enabled = false;     // 6
  float max_position_lag = 0;              // 7
  float max_velocity_system = 0;           // 8
  float max_velocity_application = 0;      // 9
  float max_acceleration_system = 0;       // 12
  float max_acceleration_application = 0;  // 13
  float max_deceleration_system = 0;       // 14
  float max_deceleration_application = 0;  // 15
  float max_jerk = 0;                      // 16

  // The units factor and the period, 1007 and 1008, are those of the `McModulo`.
  float velocity_override = 0;                     // 1000 [0.01 %]
  SpeedsAndRamps basis{};                          // 1001 to 1006
  float approach_threshold = 0;                    // 1009
  std::uint8_t cyclic_position_interpolation = 0;  // 1010
  std::uint8_t cyclic_velocity_interpolation = 0;  // 1011
  LimitSet limit_set{};                            // 1012
  std::uint8_t stop_setting = 0;                   // 1013: a stop configuration
  std::uint8_t software_end_mode = 0;              // 1014; not 0 also makes homing unnecessary
  float max_acceleration_torque = 0;               // 1015, as last read from the drive
  float half_encoder_range = 0;                    // 1016
  std::uint32_t network_cycle_us = 0;              // 1017
  std::uint32_t position_cycle_us = 0;             // 1018
};

}  // namespace kvx10::mc
