// The stop for when the position loop cannot be trusted: the output itself is ramped down.

#include <algorithm>

#include "axis.hpp"
#include "control/stop.hpp"

namespace kvx10::gdv {
namespace {

/// The change of speed per cycle, in units/s, that the axis's limits allow for braking.
float braking_step(const GdvAxis& axis, bool moves_negative) {
  // The limits are magnitudes; the caller adds the sign. A deceleration of 500 units/s² at 2 ms
  // per cycle gives 1 unit/s.
  const auto& limits = axis.generator.limits;
  return (moves_negative ? limits.negative_deceleration : limits.positive_deceleration) *
         axis.cycle.seconds;
}

/// Slows the ramp, which begins at `start_speed`, down by one cycle. Returns true at standstill.
bool slow_down(GdvAxis& axis, float start_speed) {
  OutputRamp& ramp = axis.stop.output;
  // The flag is used up by the first call, so `start_speed` counts only then and later calls go on
  // from `ramp.speed`.
  if (std::exchange(ramp.starting, false)) {
    ramp.speed = start_speed;
    ramp.speed_change = start_speed < 0 ? braking_step(axis, true) : -braking_step(axis, false);
  }
  ramp.speed += ramp.speed_change;
  // The sign of the change tells from which side zero is approached. From 2.5 in steps of 1 the
  // speed goes to 1.5, 0.5 and -0.5, which is set to 0, so the ramp cannot reverse the motion. A
  // start at 0 ends at once.
  const bool stands = ramp.speed_change < 0 ? ramp.speed <= 0 : ramp.speed >= 0;
  if (stands) ramp.speed = 0;
  return stands;
}

// Sets `starting` again, so that the next ramp takes its own start speed.
void end_ramp(GdvAxis& axis, ControllerState next) {
  show_stop_active(axis, false);
  axis.status.word.clear(StatusBit::LagWarning);
  axis.stop.output.starting = true;
  axis.brake.brake_on();
  axis.controller.state = next;
}

}  // namespace

void init_emergency_ramp(GdvAxis& axis, StopRamp ramp, StopCause cause) {
  axis.generator.event_start_status = 0;
  if (axis.controller.is_off()) return;

  if (ramp == StopRamp::PowerOff) {
    // A ramp that is already running goes on undisturbed; setting `starting` again would make it
    // take a new start value midway.
    cut_power(axis);
  } else if (axis.controller.state == ControllerState::Stopping && axis.stop.ramps_output) {
    return;
  } else {
    freeze_generator(axis);
    show_stop_active(axis, true);
    axis.stop.ramps_output = true;
    axis.stop.output.starting = true;
    axis.controller.state = ControllerState::Stopping;
  }
  // Reached after a power cut and after the start of a ramp, so neither leaves an integral part
  // behind.
  axis.loop.lag_error = 0;
  axis.loop.integral_part = 0;
  if (cause == StopCause::DriveEvent) init_abort_drive_event_bit(axis);
}

void EmergencyRampServo(GdvAxis& axis) {
  OutputRamp& ramp = axis.stop.output;
  ServoOutput& servo = axis.loop.command.servo;
  if (std::exchange(ramp.starting, false)) {
    // A weak deceleration could come to 0 counts per cycle, and the ramp would never end; hence at
    // least 1.
    ramp.step = std::max(saturate(braking_step(axis, servo.counts < 0) * servo.scale), 1);
  }
  if (servo.counts == 0) return end_ramp(axis, ControllerState::SwitchingOff);

  // The clamp works for both signs and lands exactly on 0: with a step of 16, 40 counts become 24,
  // 8 and 0.
  servo.counts -= std::clamp(servo.counts, -ramp.step, ramp.step);
  // `WriteOutputServo` computes the counts from `loop.output`, so the ramped value has to be put
  // back there.
  axis.loop.output = static_cast<float>(servo.counts) / servo.scale;
}

void EmergencyRampSm(GdvAxis& axis) {
  // `previous_change` is in units per cycle, while `slow_down` works in units/s.
  if (slow_down(axis, axis.output.stepper.previous_change / axis.cycle.seconds)) {
    end_ramp(axis, ControllerState::SwitchingOff);
  }
  axis.loop.set_change = axis.stop.output.speed * axis.cycle.seconds;
  axis.output.position += axis.loop.set_change;
}

// Ramps the generator's position instead of an output, and goes straight to `Off` without passing
// through `SwitchingOff`.
void EmergencyRampSimulate(GdvAxis& axis) {
  if (slow_down(axis, axis.loop.set_speed)) {
    ctrl_state_off(axis);
    axis.stop.ramp_finished = true;
    end_ramp(axis, ControllerState::Off);
  }
  SpfRecord& generator = axis.generator.spf;
  // In units per cycle here, so it can be added to the position directly.
  generator.output_speed = axis.stop.output.speed * axis.cycle.seconds;
  generator.output_position += generator.output_speed;
  generator.position = generator.output_position;
}

}  // namespace kvx10::gdv
