// The two ways in which the drive stops an axis on its own.
//
// A set-value stop takes over the generator's output and brakes it while the position loop follows.
// An output ramp bypasses the loop, ramps the output itself down, and always ends switched off.
#pragma once

#include <array>
#include <cstdint>

namespace kvx10::gdv {

struct GdvAxis;
class ParameterTable;

enum class StopRamp : std::uint32_t {
  Given = 0,  ///< The deceleration of the stop command, with the stop jolt time.
  Basis = 10,
  BasisJoltLimited = 11,
  Limit = 20,
  LimitJoltLimited = 21,
  PowerOff = 50,  ///< No ramp: the controller goes off at once.
};

enum class AfterStop : std::uint32_t { SwitchOff = 0, StayOn = 1 };

/// A stop that the drive itself causes shows in the status; a commanded one does not.
enum class StopCause : std::uint8_t { DriveEvent, Command };

/// Speeds are in units per cycle, except those of the motor, which are in units/s.
struct SetValueStop {
  StopRamp ramp = StopRamp::Given;
  AfterStop after = AfterStop::StayOn;
  float deceleration = 0;
  float jerk = 0;
  bool positive = true;

  bool standstill_seen = false;
  std::int32_t check_cycles = 0;  ///< Until a motor that no longer slows down counts as standing.
  std::int32_t minimum_cycles = 0;
  float motor_start_speed = 0;
  float motor_previous_speed = 0;
  float motor_speed_change = 0;  ///< Filtered.
};

struct OutputRamp {
  bool starting = true;
  std::int32_t step = 0;   ///< Servo: output counts per cycle.
  float speed = 0;         ///< Stepper and simulation: units/s.
  float speed_change = 0;  ///< The same, per cycle.
};

struct StopConfiguration {
  StopRamp ramp = StopRamp::Limit;
  AfterStop after = AfterStop::StayOn;
};

struct Stop {
  std::array<StopConfiguration, 4> configurations{};
  StopConfiguration shown;
  std::uint32_t shown_index = 0;
  std::uint32_t commanded_index = 0;
  StopRamp error_ramp = StopRamp::Limit;
  StopRamp quickstop_ramp = StopRamp::Limit;
  float minimum_time = 0;  ///< s that the controller stays active after the ramp

  bool ramps_output = false;
  bool ramp_finished = false;
  SetValueStop set_value;
  OutputRamp output;
};

/// Starts a set-value stop, or replaces a gentler one that is running.
void init_emergency_stop(GdvAxis& axis, StopRamp ramp, AfterStop after,
                         StopCause cause = StopCause::DriveEvent);

/// Starts the output ramp, which uses the deceleration limits whatever `ramp` is, unless that is
/// `PowerOff`.
void init_emergency_ramp(GdvAxis& axis, StopRamp ramp, StopCause cause = StopCause::DriveEvent);

// One cycle of a stop.
void emergency_stop(GdvAxis& axis);
void EmergencyRampServo(GdvAxis& axis);
void EmergencyRampSm(GdvAxis& axis);
void EmergencyRampSimulate(GdvAxis& axis);

/// Ends the generator's movement and drops its speed.
void freeze_generator(GdvAxis& axis);

/// While a stop runs, the axis shows an active movement.
void show_stop_active(GdvAxis& axis, bool active);

void add_stop_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
