#include "control/position_loop.hpp"

#include <algorithm>
#include <cmath>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

void watch_lag_error(GdvAxis& axis, float lag_error) {
  axis.status.word.set(StatusBit::LagWarning, std::abs(lag_error) > axis.loop.lag_warning_limit);
  if (std::abs(lag_error) > axis.loop.lag_stop_limit) {
    axis.errors.enter({ErrorCode::LagErrorStop, lag_error});
    init_emergency_ramp(axis, axis.stop.error_ramp);
  }
}

/// A PI controller whose integral part may only use what the proportional part leaves of its limit.
void LRegFunctionServo(PositionLoop& loop, float lag_error, float feed_forward) {
  const float proportional = std::clamp(loop.gain * lag_error, -loop.max_proportional_action,
                                        loop.max_proportional_action);
  const float headroom = std::max(loop.max_integral_action - std::abs(proportional), 0.0f);
  loop.integral_part = std::clamp(loop.integral_part + lag_error * loop.gain * loop.integral_factor,
                                  -headroom, headroom);
  loop.output = loop.integral_part + (proportional + feed_forward);
}

/// A stepper takes a position: the predicted one, plus all that the loop has corrected so far.
void command_stepper_position(GdvAxis& axis) {
  PositionLoop& loop = axis.loop;
  loop.correction += loop.output * axis.cycle.seconds;
  const IntFlo corrected = loop.predicted_position + loop.correction;
  const IntFlo reference = output_reference(axis);
  axis.output.position = {wrapping_sub(corrected.whole, reference.whole),
                          corrected.fraction - reference.fraction};
}

/// After the set position has jumped by `distance`, the motor is to stay where it is.
void lreg_delta_position_gdv(GdvAxis& axis, IntFlo distance) {
  PositionLoop& loop = axis.loop;
  axis.output.offset = loop.set_position + loop.correction - axis.output.position;
  loop.predicted_position += distance;
}

}  // namespace

void init_lreg_first(GdvAxis& axis) { axis.loop.feedback = &axis.position_encoder().position; }

void lreg_cycle_loop_active(GdvAxis& axis) {
  PositionLoop& loop = axis.loop;
  const auto [delayed, predicted] = loop.fifo.push(axis.generator.spf.output_position);
  loop.set_speed = difference(delayed, loop.set_position) * axis.cycle.inverse;
  loop.set_position = delayed;
  loop.set_change = difference(predicted, loop.predicted_position);
  loop.predicted_position = predicted;

  // A stop clears the loop's own lag error. This cycle's output still needs it, since the ramp
  // begins from there.
  const float lag_error = loop.lag_error = difference(delayed, *loop.feedback);
  watch_lag_error(axis, lag_error);

  // A servo takes the speed that the loop asks for, with the feed forward; a stepper with a loop
  // the corrected position, an open-loop stepper the predicted one.
  const DriveInterface& drive = axis.io.drive;
  const bool servo = drive.is_servo();
  if (servo || !drive.is_open_loop()) {
    const float feed_forward =
        servo ? loop.feed_forward_factor * difference(predicted, delayed) : 0.0f;
    LRegFunctionServo(loop, lag_error, feed_forward);
  }
  if (!servo) command_stepper_position(axis);
  write_output(axis);
}

void restart_at_set_position(GdvAxis& axis) {
  const IntFlo position = axis.loop.set_position;
  axis.generator.spf.output_position = axis.generator.spf.position = position;
  axis.loop.fifo.restart({position, position});
}

void copy_act_to_set(GdvAxis& axis) {
  PositionLoop& loop = axis.loop;
  loop.set_position = axis.generator.spf.output_position = loop.actual_position;
  loop.set_speed = loop.actual_speed;
  loop.lag_error = 0;
  axis.output.offset = loop.actual_position - axis.output.position;
}

void s_act_to_s_set_gdv(GdvAxis& axis) {
  PositionLoop& loop = axis.loop;
  const IntFlo distance = *loop.feedback - loop.set_position;
  loop.set_position = loop.actual_position = *loop.feedback;
  loop.correction = {};
  loop.integral_part = 0;
  restart_at_set_position(axis);
  lreg_delta_position_gdv(axis, distance);
}

void init_delta_pos(GdvAxis& axis, IntFlo distance) {
  PositionLoop& loop = axis.loop;
  loop.set_position += distance;
  loop.actual_position = *loop.feedback;
  restart_at_set_position(axis);
  sgen_reset_modulo_offset(axis);
  lreg_delta_position_gdv(axis, distance);
}

DriveError force_lag_error() { return ErrorCode::ParameterOutOfRange; }
DriveError release_lag_error() { return ErrorCode::ParameterOutOfRange; }

}  // namespace kvx10::gdv
