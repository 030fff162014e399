// The stop that brakes the set position while the position loop follows it.

#include <algorithm>
#include <cmath>

#include "axis.hpp"
#include "control/stop.hpp"

namespace kvx10::gdv {
namespace {

// Brakes the generator's output speed to 0 cycle by cycle while the position loop keeps following
// it, then waits for the motor before handing the axis on. Starting a stop depends on the
// controller state: it fills the axis's stop record, adjusts a stop already running, or goes over
// to the output ramp. From then on the cycle function first works off the ramp and, from the cycle
// after its end, watches the measured motor speed. The controller ends up On or is switched off.
// The ramp calculates per cycle, the motor's speed is per second.
constexpr std::int32_t standstill_check_cycles = 10;

/// In units per cycle².
float deceleration_of(const GdvAxis& axis, StopRamp ramp, bool positive) {
  // Already stored per cycle² by the caller, so it must not be scaled again.
  if (ramp == StopRamp::Given) return axis.stop.set_value.deceleration;
  const bool at_limit = is_one_of(ramp, StopRamp::Limit, StopRamp::LimitJoltLimited);
  const auto& limits = at_limit ? axis.generator.limits : axis.generator.basis;
  // 1000 units/s² at a cycle of 1 ms become 0.001 units per cycle².
  return (positive ? limits.positive_deceleration : limits.negative_deceleration) *
         axis.cycle.squared;
}

float jolt_time_of(const GdvAxis& axis, StopRamp ramp) {
  if (ramp == StopRamp::Given) return axis.generator.stop_jolt_time;
  const bool limited = is_one_of(ramp, StopRamp::BasisJoltLimited, StopRamp::LimitJoltLimited);
  return limited ? 0.5f * axis.generator.spf.jolt_time : 0;
}

/// Chooses the deceleration and the jerk, and the acceleration that the ramp begins with.
void shape_ramp(GdvAxis& axis, SetValueStop& stop) {
  const float cycle = axis.cycle.seconds;
  float& acceleration = axis.generator.spf.output_acceleration;
  const auto& limits = axis.generator.limits;
  acceleration = std::clamp(acceleration, -limits.negative_deceleration * axis.cycle.squared,
                            limits.positive_deceleration * axis.cycle.squared);

  stop.positive = axis.generator.spf.output_speed >= 0;
  stop.deceleration = deceleration_of(axis, stop.ramp, stop.positive);
  const float jolt_time = jolt_time_of(axis, stop.ramp);
  if (cycle > jolt_time) {
    stop.jerk = stop.deceleration;
    acceleration = stop.positive ? -stop.deceleration : stop.deceleration;
  } else {
    // From acceleration 0 the full deceleration builds up over the jolt time plus one cycle: with
    // a cycle of 1 ms, a jolt time of 9 ms and a deceleration of 0.1, the jerk is 0.01 and the
    // build-up takes ten cycles.
    stop.jerk = cycle * std::max(stop.deceleration, acceleration) / (cycle + jolt_time);
  }
}

void start_set_value_stop(GdvAxis& axis, StopRamp ramp, AfterStop after, StopCause cause) {
  SetValueStop& stop = axis.stop.set_value;
  stop.ramp = ramp;
  stop.after = after;
  shape_ramp(axis, stop);
  // Only a stop that switches off waits for the motor; one that stays on counts it as standing
  // from the start.
  stop.standstill_seen = after == AfterStop::StayOn;
  stop.check_cycles = standstill_check_cycles;
  stop.minimum_cycles = saturate(axis.stop.minimum_time * axis.cycle.inverse);
  stop.motor_start_speed = stop.motor_previous_speed = axis.loop.actual_speed;
  stop.motor_speed_change = 0;
  axis.stop.ramp_finished = false;
  axis.stop.ramps_output = false;

  stop_sgen_movement(axis);
  if (cause == StopCause::DriveEvent) init_abort_drive_event_bit(axis);
  show_stop_active(axis, true);
  axis.controller.state = ControllerState::Stopping;
}

/// A running stop gives way to a new one unless it brakes as hard as the axis may.
void update_running_stop(GdvAxis& axis, StopRamp ramp, AfterStop after, StopCause cause) {
  if (axis.stop.ramps_output) return;
  SetValueStop& running = axis.stop.set_value;
  if (running.ramp != StopRamp::Limit) return start_set_value_stop(axis, ramp, after, cause);
  // A stop that would stay on can still be turned into one that switches off, but not the other
  // way round.
  if (after == AfterStop::SwitchOff) running.after = after;
}

/// Returns true when the speed has reached 0.
bool brake_set_position(const SetValueStop& stop, SpfRecord& generator) {
  float& speed = generator.output_speed;
  float& acceleration = generator.output_acceleration;
  // The hardest braking from which the jerk still brings the acceleration to 0 with the speed.
  const float braking = std::min(std::sqrt(std::abs(2 * stop.jerk * speed)), stop.deceleration);
  // With jerk 0.01 and deceleration 0.1, full braking holds down to speed 0.5; at speed 0.02 the
  // root gives only 0.02.
  const float target = speed >= 0 ? -braking : braking;
  acceleration += std::clamp(target - acceleration, -stop.jerk, stop.jerk);
  speed += acceleration;

  // Judged by the direction at the start, so a step past 0 ends the ramp too. Clearing the speed
  // before it is added keeps the position from moving back.
  const bool finished = stop.positive ? speed <= epsilon : speed >= -epsilon;
  if (finished) speed = acceleration = 0;
  generator.output_position += speed;
  generator.position = generator.output_position;
  return finished;
}

// A low-pass with weights 1/11 and 10/11: a steady change of -1.1 gives -0.1, then about -0.19. It
// runs during the ramp as well, so the check cycles count from the start of the stop.
void observe_motor(SetValueStop& stop, float motor_speed) {
  stop.motor_speed_change = (motor_speed - stop.motor_previous_speed) * 0.09090909f +
                            stop.motor_speed_change * 0.90909094f;
  stop.motor_previous_speed = motor_speed;
  stop.check_cycles = std::max(stop.check_cycles - 1, 0);
}

/// The motor has come to rest, has turned round, or is no longer slowing down.
bool motor_stands(const SetValueStop& stop, float motor_speed) {
  const float sign = stop.motor_start_speed >= 0 ? 1.0f : -1.0f;
  // The filtered change begins at 0, which would pass for a motor that no longer slows down; the
  // check cycles give it time to build up.
  return sign * motor_speed < epsilon ||
         (stop.check_cycles == 0 && sign * stop.motor_speed_change > -epsilon);
}

void await_standstill(GdvAxis& axis, SetValueStop& stop) {
  stop.standstill_seen = stop.standstill_seen || motor_stands(stop, axis.loop.actual_speed);
  // Counts only after the ramp has finished, since no earlier cycle gets here.
  stop.minimum_cycles = std::max(stop.minimum_cycles - 1, 0);
  if (!stop.standstill_seen || stop.minimum_cycles > 0) return;

  show_stop_active(axis, false);
  if (stop.after == AfterStop::StayOn) {
    axis.controller.state = ControllerState::On;
  } else {
    lreg_controller_off(axis);
  }
}

}  // namespace

void init_emergency_stop(GdvAxis& axis, StopRamp ramp, AfterStop after, StopCause cause) {
  axis.generator.event_start_status = 0;
  if (axis.controller.is_off()) return freeze_generator(axis);
  if (ramp == StopRamp::PowerOff) return init_emergency_ramp(axis, ramp, cause);

  switch (axis.controller.state) {
    // An output ramp ends switched off in any case, so `after` is not passed on.
    case ControllerState::SwitchingOn: return init_emergency_ramp(axis, ramp, cause);
    case ControllerState::On: return start_set_value_stop(axis, ramp, after, cause);
    case ControllerState::Stopping: return update_running_stop(axis, ramp, after, cause);
    default: return;
  }
}

void emergency_stop(GdvAxis& axis) {
  SetValueStop& stop = axis.stop.set_value;
  observe_motor(stop, axis.loop.actual_speed);
  if (axis.stop.ramp_finished) {
    await_standstill(axis, stop);
  } else {
    axis.stop.ramp_finished = brake_set_position(stop, axis.generator.spf);
  }
}

void freeze_generator(GdvAxis& axis) {
  axis.generator.spf.output_speed = 0;
  axis.generator.spf.output_acceleration = 0;
  stop_sgen_movement(axis);
}

void show_stop_active(GdvAxis& axis, bool active) {
  axis.generator.movement_active.set(StatusBit::MoveActive, active);
  axis.status.word.set(StatusBit::MoveActive, active);
}

}  // namespace kvx10::gdv
