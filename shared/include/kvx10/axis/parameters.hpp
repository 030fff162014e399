// The drive parameters that an axis structure holds, group by group.
//
// Each group begins with `initialised`: the NC manager clears it when the group is to be sent and
// sets it once the drive has taken every value. Lengths are in drive units.
#pragma once

#include <bit>
#include <cstdint>

#include <kvx10/nc_object.hpp>

namespace kvx10 {

/// One value for each digital input, in the order of the drive's bits.
template <class T>
struct PerInput {
  T reference_switch;
  T positive_end_switch;
  T negative_end_switch;
  T trigger_1;
  T trigger_2;
};

/// Bits of an input's configuration word.
namespace input_config {
inline constexpr std::uint16_t active_high = 0x1;
inline constexpr std::uint16_t quickstop = 0x2;
inline constexpr std::uint16_t forced = 0x120;  ///< Both bits must be set.
}  // namespace input_config

struct DigitalInputGroup {
  Bool8 initialised;
  std::uint8_t reserved[3];
  PerInput<Bool8> active;  ///< From the drive.
  Bool8 enable_active;     ///< From the drive.
  std::uint8_t reserved_2[2];
  PerInput<std::uint16_t> configuration;
  std::uint8_t reserved_3[2];
  PerInput<Bool8> forced_value;  ///< 1 makes a forced input active.
  std::uint8_t reserved_4[3];
};

enum class CountDirection : std::uint8_t { Standard = 0, Inverted = 255 };

/// `units` drive units make `revolutions` revolutions of the encoder.
struct EncoderGroup {
  Bool8 initialised;
  std::uint8_t reserved[3];
  CountDirection count_direction;
  std::uint8_t reserved_2[3];
  std::uint32_t units;
  std::uint32_t revolutions;
};

/// Speeds [units/s] and ramps [units/s²] for the two directions, all as positive numbers.
struct SpeedsAndRamps {
  float positive_speed;
  float negative_speed;
  float positive_acceleration;
  float positive_deceleration;
  float negative_acceleration;
  float negative_deceleration;

  friend constexpr bool operator==(const SpeedsAndRamps&, const SpeedsAndRamps&) = default;
};

struct LimitGroup {
  Bool8 initialised;
  std::uint8_t reserved[3];
  SpeedsAndRamps maximum;  ///< Limit set 1.
  float jolt_time;         ///< [s]
  float in_position_time;  ///< [s] from the end of a move until "in position".
  std::int32_t positive_software_end;
  std::int32_t negative_software_end;
  std::uint32_t reserved_2;
  float lag_error_warning;
  float lag_error_stop;
  float acceleration_stop;  ///< [units/s²] of the set position, above which the drive stops.
  float speed_error_stop;   ///< [units/s]
  std::uint32_t speed_error_mode;
};

struct PositionController {
  float gain;             ///< [1/s]
  float integral_time;    ///< [s]
  float prediction_time;  ///< [s]
  float total_delay;      ///< [s]
  float maximum_proportional_action;
  float maximum_integral_action;
};

struct SpeedController {
  float gain;
  float integral_time;  ///< [s]
  float filter_time;    ///< [s]
};

struct CurrentFilter {
  std::uint16_t type;  ///< 0 switches the filter off.
  std::uint16_t reserved;
  float coefficients[5];
  std::uint16_t settings[2];
};

/// Sent only in controller mode `controller_mode::extended`.
struct ExtendedControl {
  std::uint8_t type;
  Bool8 automatic;  ///< While set, `manual_settings` are not sent.
  std::uint8_t reserved[2];
  float manual_settings[3];
  float common_setting;
};

struct FeedForward {
  float load_torque;
  float positive_torque;
  float negative_torque;
  float speed_torque_factor;
  float inertia;
  float acceleration_filter_time;  ///< [s]
};

namespace controller_mode {
inline constexpr std::uint8_t position = 1;
inline constexpr std::uint8_t extended = 7;
}  // namespace controller_mode

struct ControllerGroup {
  Bool8 initialised;
  Bool8 ready;  ///< From the drive.
  Bool8 on;     ///< From the drive.
  std::uint8_t mode;
  PositionController position;
  SpeedController speed;
  CurrentFilter current_filters[3];
  ExtendedControl extended;
  FeedForward feed_forward;
};

struct StopConfiguration {
  std::uint8_t ramp;
  Bool8 controller_stays_on;
  std::uint8_t reserved[2];
};

struct StopGroup {
  Bool8 initialised;
  std::uint8_t reserved[3];
  std::uint8_t index;  ///< The configuration that a stop uses.
  std::uint8_t reserved_2[3];
  StopConfiguration configurations[4];
  std::uint8_t quickstop_ramp;
  std::uint8_t reserved_3[3];
  std::uint8_t drive_error_ramp;
  std::uint8_t reserved_4[3];
};

/// The drive's homing mode bits 0 to 4, a byte each; only the value 1 sets a bit.
struct HomingOptions {
  Bool8 negative_edge;
  Bool8 negative_search;
  Bool8 negative_approach;
  Bool8 reference_pulse;
  Bool8 no_reversal;
};

struct HomingGroup {
  Bool8 initialised;
  std::uint8_t reserved[3];
  Bool8 homed;  ///< From the drive.
  std::uint8_t reserved_2[3];
  float reference_pulse_distance;  ///< Result of the last homing.
  std::int32_t offset;             ///< Result of the last homing.
  std::int32_t position;           ///< What the reference point is to be called.
  float search_speed;              ///< [drive units/s]
  float trigger_speed;             ///< [drive units/s]
  float acceleration;              ///< [drive units/s²]
  std::uint8_t mode;
  HomingOptions options;
  std::uint8_t reserved_3[2];
  float pulse_blocking_distance;
  float hardware_drive_limit;  ///< Not sent to a software drive.
  float block_lag_error;       ///< The lag error that shows that the axis has met the block.
  float stop_lag_error;        ///< The lag error limit while homing against a block.
};

/// Overrides in 0.01 %.
struct Override {
  static constexpr std::uint16_t full = 10000;

  std::uint16_t speed;
  std::uint16_t acceleration;

  /// Compared as one word: the NC task compares them with the last sent in every cycle.
  friend constexpr bool operator==(Override a, Override b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  }
};

/// Ends a movement at a distance behind a trigger event.
struct TriggerStop {
  Bool8 initialised;
  std::uint8_t event;
  std::uint8_t reserved[2];
  std::int32_t distance;
};

struct BasisMovementGroup {
  Bool8 initialised;
  std::uint8_t reserved[3];
  Bool8 in_position;  ///< From the drive.
  std::uint8_t reserved_2[3];
  Override override;
  std::int32_t target;        ///< Position or distance of a start by NC action.
  SpeedsAndRamps parameters;  ///< Limit set 2.
  TriggerStop trigger_stop;
  std::uint8_t reserved_3[12];
};

struct SimulationGroup {
  Bool8 initialised;
  std::uint8_t reserved;
  Bool8 on;                    ///< From the drive.
  std::uint8_t deployed_mode;  ///< 0 unless the deployment asks for a simulated drive.
  std::uint8_t reserved_2[4];
  std::uint16_t model;  ///< 0 none, 1 basic, 2 extended.
  std::uint16_t option;
  float basic[3];
  float extended[5];
};

}  // namespace kvx10
