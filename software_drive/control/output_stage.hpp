// Turns the result of the position loop into what the power stage takes: speed counts for a servo
// amplifier, an absolute step count for a stepper. In simulation it moves encoder 1 instead.
#pragma once

#include <cstdint>

#include <kvx10/gdv/int_flo.hpp>

namespace kvx10::gdv {

struct GdvAxis;
class ParameterTable;

struct ServoOutput {
  static constexpr std::int32_t max_counts = 32767;

  float speed_at_max_output = 100000;              ///< units/s
  float scale = max_counts / speed_at_max_output;  ///< counts per unit/s
  std::int32_t counts = 0;
};

/// `load_units` take `motor_revolutions` revolutions of `steps_per_revolution` steps.
struct StepScaling {
  std::int32_t steps_per_revolution = 10000;
  std::int32_t load_units = 1;
  std::int32_t motor_revolutions = 1;

  float units_per_revolution = 1;
  std::int32_t quotient = 1;
  std::int32_t remainder = 0;
  float steps_per_unit = 1;
  std::uint16_t changes = 0;
};

/// The last whole motor revolution below the output position. Steps are counted from here, in
/// integers, so that no rounding error builds up.
struct RevolutionBoundary {
  IntFlo position;
  std::int64_t remainder = 0;  ///< In 1 / motor_revolutions units.
  std::int32_t steps = 0;
};

/// Tells the stepper module how much current the motor needs.
enum class StepperCurrent : std::uint8_t { Standstill, ConstantSpeed, Accelerating, Settling };

struct StepperOutput {
  StepScaling scaling;
  RevolutionBoundary boundary;
  std::int32_t steps = 0;
  std::int32_t simulated_steps = 0;
  float previous_change = 0;  ///< units per cycle
  StepperCurrent current = StepperCurrent::Standstill;

  /// 1: the step count follows the encoder's own frame, without the homing offset.
  std::uint32_t follows_encoder_frame = 0;
  std::uint16_t seen_encoder_rescalings = 0;
  std::uint16_t seen_scaling_changes = 0;

  // Where the real motor stands while the axis is simulated.
  IntFlo saved_position;
  RevolutionBoundary saved_boundary;
};

/// What the output reads in every cycle of either kind of drive, and a servo's output. The position
/// loop keeps it on the line of its own output, so that a servo's cycle reads no other line of the
/// output stage.
struct OutputCommand {
  std::uint32_t reversed = 0;
  std::int32_t delay_us = 0;  ///< From the controller to the hardware.
  ServoOutput servo;
};

/// What a stepper's cycle reads leads: the stage begins on a line, as it would otherwise follow the
/// stop record at any place within a line.
struct alignas(64) OutputStage {
  IntFlo position;  ///< Where the motor is commanded to be, in its own frame.
  IntFlo offset;    ///< Set position minus `position`.
  StepperOutput stepper;
};

void init_output_stage(GdvAxis& axis);

/// What is taken from the set position to give the output position.
const IntFlo& output_reference(const GdvAxis& axis);

/// Writes the output in the form that the drive interface's type asks for.
void write_output(GdvAxis& axis);

/// Around a simulation, which must not move the real stepper.
void save_stepper_state(OutputStage& output);
void restore_stepper_state(OutputStage& output);

void add_output_stage_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
