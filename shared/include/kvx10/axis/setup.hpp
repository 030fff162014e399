// The part of an axis structure through which a drive identifies its motor and controller.
#pragma once

#include <cstdint>

#include <kvx10/nc_object.hpp>

namespace kvx10 {

enum class SetupMode : std::uint16_t {
  None = 0,
  FromTable = 1,
  Controller = 105,
  InductionMotor = 141,
  SynchronousMotor = 142,
  MotorPhasing = 143,
  CurrentRipple = 144,
  Stopping = 261,
  Saving = 341,
};

/// Where one kind of setup stands.
struct SetupStatus {
  SetupMode mode;
  Bool8 done;
  Bool8 error;
};

/// Members from `pole_pairs` on are sent only when they are not 0.
struct InductionMotorSetup {
  SetupStatus status;
  float quality;  ///< Result.
  std::uint16_t sub_mode;
  std::uint16_t reserved;
  float rated_voltage;
  float rated_current;
  float rated_speed;
  float rated_frequency;
  float power_factor;
  float thermal_tripping_time;
  std::uint8_t pole_pairs;
  std::uint8_t phase;
  std::uint16_t reserved_2;
  float voltage_constant;
  float maximum_speed;
  float stall_torque;
  float rated_torque;
  float peak_torque;
  float torque_constant;
  float stall_current;
  float peak_current;
  float magnetizing_current;
  float line_cross_section;
  float inverter_amplification;
  float inverter_exponent;
};

/// Members from `phase` on are sent only when they are not 0.
struct SynchronousMotorSetup {
  SetupStatus status;
  float quality;  ///< Result.
  std::uint16_t sub_mode;
  std::uint8_t pole_pairs;
  std::uint8_t reserved;
  float rated_voltage;
  float rated_current;
  float rated_speed;
  float rated_torque;
  float peak_torque;
  float peak_current;
  float thermal_tripping_time;
  std::uint8_t phase;
  std::uint8_t reserved_2[3];
  float voltage_constant;
  float maximum_speed;
  float stall_torque;
  float torque_constant;
  float stall_current;
  float line_cross_section;
  float inverter_amplification;
  float inverter_exponent;
};

struct MotorPhasingSetup {
  SetupStatus status;
  float commutation_offset;  ///< Result.
  std::uint8_t pole_pairs;   ///< Result.
  std::uint8_t reserved[3];
  std::uint16_t sub_mode;
  std::uint16_t reserved_2;
  float current;
  float time;  ///< [s]
};

struct ControllerSetup {
  SetupStatus status;
  std::uint16_t sub_mode;
  Bool8 options[2];
  float maximum_current_percent;
  float maximum_speed_percent;
  std::int32_t maximum_distance;  ///< [units]
  float maximum_lag_error;        ///< [units]
  float gain_percent;
  std::uint32_t signal_order;
  float maximum_gain;
  float acceleration;  ///< [units/s²]
  std::uint16_t signal_type;
  std::uint16_t reserved;
  float signal_start_frequency;
  float signal_stop_frequency;
  float signal_duration;  ///< [s]
};

struct CurrentRippleSetup {
  SetupStatus status;
  float quality;  ///< Result.
  std::uint16_t sub_mode;
  std::uint8_t reserved;
  std::uint8_t reference_system;
  float position_offset;  ///< Sent only when it is not 0.
  float speed;
};

struct SetupArea {
  Bool8 active;
  std::uint8_t reserved;
  SetupMode mode;
  std::uint32_t saved_ident;  ///< The data object that the last save wrote.
  Bool8 done;                 ///< Of a setup from a table, and of every save.
  Bool8 error;
  std::uint16_t reserved_2;
  char data_object[12];  ///< The table to set up from, or where to save.
  InductionMotorSetup induction_motor;
  SynchronousMotorSetup synchronous_motor;
  MotorPhasingSetup motor_phasing;
  ControllerSetup controller;
  CurrentRippleSetup current_ripple;
};

}  // namespace kvx10
