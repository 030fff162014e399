/*
 * Converts the loop's result once per cycle, by one of three paths that `write_output` picks from
 * the kind of drive and the stepper's frame. The servo path scales `loop.output` to counts. The
 * stepper paths turn `axis.output.position` into an absolute step count, measured from a
 * revolution boundary that follows the position; the encoder-frame path first aligns that boundary
 * and then joins the ordinary one. Position and `loop.set_change` must therefore be up to date
 * before the call. In simulation the result moves the encoder, and the save and restore functions
 * keep the stepper's real state across it.
 */
#include "control/output_stage.hpp"

#include <algorithm>
#include <cmath>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

// Below these the motor counts as standing, and as not accelerating.
constexpr float standstill_speed = 0.05f;      // units/s
constexpr float constant_acceleration = 0.5f;  // units/s²

// The encoder's direction enters the output as well, so that turning it round does not turn the
// sense of the control loop.
std::int32_t output_direction(const GdvAxis& axis) {
  const std::int32_t direction = axis.position_encoder().scaling.direction;
  return axis.loop.command.reversed != 0 ? -direction : direction;
}

void WriteOutputServo(GdvAxis& axis) {
  ServoOutput& servo = axis.loop.command.servo;
  // The limited counts are kept, because the emergency ramp starts from them. At 0.32767 counts
  // per unit/s, 1000 units/s give 328.
  servo.counts = std::clamp(round_saturate(servo.scale * axis.loop.output),
                            -ServoOutput::max_counts, ServoOutput::max_counts);
  if (axis.controller.simulation) {
    // The distance comes from the counts and not from `loop.output`, so the simulated axis shows
    // the same rounding and the same top speed.
    simulate_pos(axis.position_encoder(),
                 static_cast<float>(servo.counts) * axis.cycle.seconds / servo.scale);
  } else {
    axis.io.drive.write_value(servo.counts * output_direction(axis));
  }
}

/// Moves the boundary by one motor revolution, up for `sign` 1 and down for -1.
void move_boundary(RevolutionBoundary& boundary, const StepScaling& scaling, std::int32_t sign) {
  // With 10 units in 3 revolutions, each move adds 3 units and a remainder of 1. The third move
  // brings the remainder to 3, which becomes one more unit: 3 + 3 + 4 = 10, without drift.
  std::int64_t units = sign * scaling.quotient;
  boundary.remainder += sign * scaling.remainder;
  if (sign * boundary.remainder >= scaling.motor_revolutions) {
    units += sign;
    boundary.remainder -= sign * scaling.motor_revolutions;
  }
  boundary.position = {
      wrap(boundary.position.whole + units),
      static_cast<float>(boundary.remainder) / static_cast<float>(scaling.motor_revolutions)};
  boundary.steps = wrapping_add(boundary.steps, sign * scaling.steps_per_revolution);
}

std::int32_t count_steps(StepperOutput& stepper, IntFlo position) {
  const StepScaling& scaling = stepper.scaling;
  // The boundary moves by one revolution per call at most. After a larger step the rest stays in
  // `distance`, still counts in the result, and is caught up in the following cycles.
  float distance = difference(position, stepper.boundary.position);
  if (distance >= scaling.units_per_revolution) {
    move_boundary(stepper.boundary, scaling, 1);
    distance -= scaling.units_per_revolution;
  } else if (distance < 0) {
    move_boundary(stepper.boundary, scaling, -1);
    distance += scaling.units_per_revolution;
  }
  // With 10000 steps per unit, a boundary at 5 with 50000 steps and a position of 5.25 give 52500.
  // The sum wraps on overflow, as the count is absolute and an axis may turn in one direction
  // without end.
  return wrapping_add(stepper.boundary.steps, saturate(distance * scaling.steps_per_unit));
}

/// `speed` and `acceleration` are magnitudes per cycle.
StepperCurrent next_current(StepperCurrent current, float speed, float acceleration,
                            const CycleTime& cycle) {
  using enum StepperCurrent;
  // The thresholds are scaled to the cycle, since the speed arrives as units per cycle and the
  // acceleration as the change of that from one cycle to the next.
  const float speed_threshold = standstill_speed * cycle.seconds;
  const float acceleration_threshold = constant_acceleration * cycle.squared;
  switch (current) {
    case Standstill: return speed > speed_threshold ? Accelerating : Standstill;
    case Accelerating: return acceleration < acceleration_threshold ? Settling : Accelerating;
    // Lasts a single cycle: either the acceleration is back, or the speed decides between the two
    // steady states. One quiet cycle between two accelerating ones thus does not count as constant
    // speed.
    case Settling:
      if (acceleration > acceleration_threshold) return Accelerating;
      return speed > speed_threshold ? ConstantSpeed : Standstill;
    case ConstantSpeed:
      if (acceleration > acceleration_threshold) return Accelerating;
      return speed < speed_threshold ? Standstill : ConstantSpeed;
  }
  return Standstill;
}

void signal_current(GdvAxis& axis, float change, float change_difference) {
  using enum StepperCurrent;
  StepperCurrent& current = axis.output.stepper.current;
  // `current` is a reference, so the old state has to be noted before the next line overwrites it.
  const bool was_constant = current == ConstantSpeed;
  current = next_current(current, std::abs(change), std::abs(change_difference), axis.cycle);

  GdvDriveSignals& signals = *axis.io.drive.signals;
  // `Settling` still counts as accelerating; at constant speed neither signal is set.
  signals.accelerating = is_one_of(current, Accelerating, Settling) ? 1 : 0;
  // Out of a constant speed, the standstill is signalled one cycle late.
  signals.standstill = current == Standstill && !was_constant ? 1 : 0;
}

void WriteOutputSm(GdvAxis& axis) {
  StepperOutput& stepper = axis.output.stepper;
  stepper.steps = count_steps(stepper, axis.output.position);
  const float change = axis.loop.set_change;
  // The stored change is also the speed from which `EmergencyRampSm` starts.
  const float change_difference = change - std::exchange(stepper.previous_change, change);

  if (axis.controller.simulation) {
    // The encoder is moved by the difference between two step counts, and the wrapping subtraction
    // keeps that right when the count overflows.
    const auto steps =
        wrapping_sub(stepper.steps, std::exchange(stepper.simulated_steps, stepper.steps));
    simulate_pos(axis.position_encoder(),
                 static_cast<float>(steps) / stepper.scaling.steps_per_unit);
  } else {
    axis.io.drive.write_value(wrapping_mul(stepper.steps, output_direction(axis)));
    signal_current(axis, change, change_difference);
  }
}

/// Starts counting from the last whole load period below the encoder's own position.
void align_with_encoder(GdvAxis& axis, StepperOutput& stepper) {
  const GdvEncoder& encoder = axis.position_encoder();
  const StepScaling& scaling = stepper.scaling;
  // At a whole load period the remainder is 0 and the step count exact. With 10 load units, a
  // position of 37.5 gives 3 periods and a boundary at 30.
  const std::int32_t periods = saturate(difference(axis.loop.actual_position, encoder.offset) /
                                        static_cast<float>(scaling.load_units));
  const std::int32_t revolutions = wrapping_mul(periods, scaling.motor_revolutions);
  stepper.boundary = {.position = {wrapping_mul(periods, scaling.load_units)},
                      .steps = wrapping_mul(revolutions, scaling.steps_per_revolution)};
  stepper.seen_encoder_rescalings = encoder.scaling.changes;
  stepper.seen_scaling_changes = scaling.changes;
}

void WriteOutputSmOhneOffset(GdvAxis& axis) {
  StepperOutput& stepper = axis.output.stepper;
  const GdvEncoder& encoder = axis.position_encoder();
  // Tests for any difference, so that a counter may wrap round.
  if (stepper.seen_encoder_rescalings != encoder.scaling.changes ||
      stepper.seen_scaling_changes != stepper.scaling.changes) {
    align_with_encoder(axis, stepper);
  }
  const Controller& controller = axis.controller;
  // Until the drive has taken over, the output follows the generator's position in the encoder's
  // frame, in place of what the loop has commanded.
  if (controller.is_off() ||
      (controller.state == ControllerState::SwitchingOn && controller.awaiting_drive)) {
    axis.output.position = axis.generator.spf.output_position - encoder.offset;
  }
  WriteOutputSm(axis);
}

}  // namespace

// `command_stepper_position` subtracts this from the corrected position. In the encoder's frame,
// `output.offset` has no influence.
const IntFlo& output_reference(const GdvAxis& axis) {
  const bool encoder_frame = axis.output.stepper.follows_encoder_frame != 0;
  return encoder_frame ? axis.position_encoder().offset : axis.output.offset;
}

void write_output(GdvAxis& axis) {
  if (axis.io.drive.is_servo()) {
    WriteOutputServo(axis);
  } else if (axis.output.stepper.follows_encoder_frame != 0) {
    WriteOutputSmOhneOffset(axis);
  } else {
    WriteOutputSm(axis);
  }
}

void save_stepper_state(OutputStage& output) {
  StepperOutput& stepper = output.stepper;
  // The first simulated cycle then moves the encoder only by the steps made since this call.
  stepper.simulated_steps = stepper.steps;
  stepper.saved_position = output.position;
  stepper.saved_boundary = stepper.boundary;
}

// Needs an earlier save. Position and boundary go back together, because `count_steps` could only
// bring a distant boundary closer by one revolution per cycle; `steps` is computed anew from them.
void restore_stepper_state(OutputStage& output) {
  output.position = output.stepper.saved_position;
  output.stepper.boundary = output.stepper.saved_boundary;
}

}  // namespace kvx10::gdv
