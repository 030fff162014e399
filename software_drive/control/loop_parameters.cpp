// The parameters of the position loop. A value that had to be limited takes effect, although the
// answer is a warning.

#include <algorithm>
#include <cmath>

#include "axis.hpp"
#include "control/position_loop.hpp"

namespace kvx10::gdv {
namespace {

// NaN compares false with everything, so the range tests in the writers would miss it:
// `std::max(limit, 0.0f)` would even keep it as the limit. Infinity passes here.
DriveError check_number(float value) {
  return std::isnan(value) ? ErrorCode::InvalidFloat : DriveError{};
}

// Compares with zero exactly, without a tolerance; NaN is unequal to 0 and therefore rejected too.
DriveError check_zero(float value) {
  return value == 0 ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

DriveError warn_if(bool limited) { return limited ? ErrorCode::ParameterLimited : DriveError{}; }

// Tests for NaN and infinity itself, which is why its row needs no `check_number`. A gain from 0
// up to epsilon becomes 0 silently; only a negative one gives the warning.
DriveError set_gain(PositionLoop& loop, float gain) {
  if (!std::isfinite(gain)) return ErrorCode::InvalidFloat;
  loop.gain = gain > epsilon ? gain : 0;
  return warn_if(gain < 0);
}

// `integral_factor` is the share of `gain * lag_error` that the controller adds in one cycle: with
// 2 ms cycles and a time of 0.1 s it is 0.02.
DriveError set_integral_time(const GdvAxis& axis, PositionLoop& loop, float time) {
  if (time > epsilon) {
    loop.integral_time = time;
    loop.integral_factor = axis.cycle.seconds / time;
  } else {
    // Without an integral time the integral action is switched off altogether: the sum gathered so
    // far goes, and its limit too. A later positive time does not bring the limit back, so
    // `max_integral_action` has to be written again after it.
    loop.integral_time = loop.integral_factor = loop.integral_part = loop.max_integral_action = 0;
  }
  return warn_if(time < 0);
}

// The limits serve as the bounds -limit and +limit of a `std::clamp`, which needs the lower one
// not to exceed the upper one. A negative limit is therefore stored as 0.
template <float PositionLoop::*Limit>
DriveError set_action_limit(PositionLoop& loop, float limit) {
  loop.*Limit = std::max(limit, 0.0f);
  return warn_if(limit < 0);
}

// A time converted to whole cycles; `limited` tells that it was cut at either end of the range.
struct Delay {
  std::int32_t cycles;
  bool limited;
};

// Adding 0.5 rounds to the nearest cycle: 7.1 ms at 2 ms per cycle is 3.55, then 4.05, and gives
// 4. A time worth 400 cycles gives 150 and `limited`, which keeps the index within the ring of
// `DelayFifo`.
Delay to_delay(const CycleTime& cycle, float time) {
  if (time < 0) return {0, true};
  const std::int32_t cycles = saturate(cycle.inverse * time + 0.5f);
  return {std::min(cycles, DelayFifo::max_cycles), cycles > DelayFifo::max_cycles};
}

/// The prediction cannot exceed the total delay, and raises it if need be.
void set_t_total_t_predict(GdvAxis& axis, std::int32_t total, std::int32_t predict) {
  PositionLoop& loop = axis.loop;
  // This keeps the rule of `DelayFifo::resize` that the prediction is not longer than the total.
  // The times stored below come from whole cycles, so they can differ from the ones that were
  // written.
  total = std::max(total, predict);
  loop.total_delay_time = static_cast<float>(total) * axis.cycle.seconds;
  loop.prediction_time = static_cast<float>(predict) * axis.cycle.seconds;
  // The controller multiplies this by the distance between the predicted and the delayed position,
  // which gives the mean speed between them: 0.6 units over 3 cycles of 2 ms are 100 units/s.
  // Without a prediction the factor is 0, which also avoids a division by zero.
  loop.feed_forward_factor = predict > 0 ? 1 / loop.prediction_time : 0;

  const IntFlo position = axis.generator.spf.output_position;
  // In units per cycle, since the warm-up positions are counted in cycles.
  const float speed = loop.set_speed * axis.cycle.seconds;
  // The size has to come first, because `restart` places the prediction tap by the new
  // `predict_cycles_`.
  loop.fifo.resize(total, predict);
  loop.fifo.restart({position + speed * static_cast<float>(1 - total),
                     position + speed * static_cast<float>(predict - total)});
}

// A prediction longer than the present delay raises the delay as well: with a total of 4 cycles, a
// prediction of 6 makes both 6. The answer does not mention this, and a shorter prediction later
// leaves the total at 6.
DriveError set_prediction_time(GdvAxis& axis, float time) {
  const Delay predict = to_delay(axis.cycle, time);
  set_t_total_t_predict(axis, axis.loop.fifo.total_cycles(), predict.cycles);
  return warn_if(predict.limited);
}

// With a prediction of 6 cycles, a request for 4 leaves the delay at 6 and answers
// `TotalDelayRaised`.
DriveError set_total_delay_time(GdvAxis& axis, float time) {
  const Delay total = to_delay(axis.cycle, time);
  const std::int32_t predict = axis.loop.fifo.predict_cycles();
  set_t_total_t_predict(axis, total.cycles, predict);
  // That the prediction has raised the delay says more than that the delay was cut to 0.
  if (total.cycles < predict) return ErrorCode::TotalDelayRaised;
  return warn_if(total.limited);
}

// The loop reads its feedback through a pointer, so a change of source takes effect with the next
// read. An unsuitable source returns before anything is stored, which leaves the pointer and
// `feedback_par_id` in agreement.
DriveError select_feedback(GdvAxis& axis, PositionLoop& loop, ParId source) {
  if (source == ParId::Encoder1Position) {
    loop.feedback = &axis.position_encoder().position;
    reset_ax_pos_enc_error(axis, source);
  } else if (source == ParId::SetPosition) {
    // `lreg_cycle_loop_active` stores the delayed position in `set_position` before it takes the
    // difference from the feedback, so with this source the lag error is 0 in every cycle.
    loop.feedback = &loop.set_position;
  } else {
    return ErrorCode::ParameterOutOfRange;
  }
  loop.feedback_par_id = to_word(source);
  return {};
}

using Row = ParRow<PositionLoop>;
// A parameter with a writer is one whose value is limited or drives other fields. The prediction
// time and the total delay time share `set_t_total_t_predict`, so a write to one can change what
// is read from the other.
constexpr Row rows[] = {
    Row::reading<&PositionLoop::actual_speed>(ParId::ActualSpeed),
    Row::reading<&PositionLoop::actual_position>(ParId::ActualPosition),
    Row::reading<&PositionLoop::actual_position, &IntFlo::fraction>(ParId::ActualPositionFraction),
    Row::reading<&PositionLoop::lag_error>(ParId::LagError),
    Row::reading<&PositionLoop::set_position>(ParId::SetPosition),
    Row::reading<&PositionLoop::set_speed>(ParId::SetSpeed),

    Row::parameter<&PositionLoop::lag_stop_limit>(ParId::LagErrorStopLimit)
        .writer<lreg_wr_axlim_ds_stop>(),
    Row::parameter<&PositionLoop::lag_warning_limit>(ParId::LagErrorWarningLimit)
        .range(epsilon, max_real),
    Row::parameter<&PositionLoop::gain>(ParId::PositionGain).writer<set_gain>(),
    Row::parameter<&PositionLoop::integral_time>(ParId::PositionIntegralTime)
        .check<check_number>()
        .writer<set_integral_time>(),
    Row::parameter<&PositionLoop::prediction_time>(ParId::PredictionTime)
        .check<check_number>()
        .writer<set_prediction_time>(),
    Row::parameter<&PositionLoop::total_delay_time>(ParId::TotalDelayTime)
        .check<check_number>()
        .writer<set_total_delay_time>(),
    Row::parameter<&PositionLoop::max_proportional_action>(ParId::MaxProportionalAction)
        .check<check_number>()
        .writer<set_action_limit<&PositionLoop::max_proportional_action>>(),
    Row::parameter<&PositionLoop::max_integral_action>(ParId::MaxIntegralAction)
        .check<check_number>()
        .writer<set_action_limit<&PositionLoop::max_integral_action>>(),
    Row::parameter<&PositionLoop::feedback_par_id>(ParId::ActualPositionSource)
        .controller_off_only()
        .guard<check_wr_move_active>()
        .writer<select_feedback>(),

    // The start-up sends these to every drive. This one has no speed or current controller and
    // computes no torque, so it takes only values that ask for none of that.
    Row::accepted(ParId::SpeedGain),
    Row::accepted(ParId::SpeedIntegralTime),
    Row::accepted(ParId::SpeedFilterTime),
    Row::accepted(ParId::CurrentFilter1Type).one_of<0>(),
    Row::accepted(ParId::CurrentFilter2Type).one_of<0>(),
    Row::accepted(ParId::CurrentFilter3Type).one_of<0>(),
    Row::accepted(ParId::SpeedErrorStopLimit).check<check_zero>(),
    Row::accepted(ParId::SpeedErrorMonitoringMode).one_of<0>(),
    Row::constant<0.0f>(ParId::FeedForwardSetCurrent),
    Row::accepted(ParId::FeedForwardSpeedTorqueFactor).check<check_zero>(),
    Row::accepted(ParId::FeedForwardPositiveTorque).check<check_zero>(),
    Row::accepted(ParId::FeedForwardNegativeTorque).check<check_zero>(),
    Row::accepted(ParId::FeedForwardInertia).check<check_zero>(),
    Row::accepted(ParId::FeedForwardLoadTorque).check<check_zero>(),
    Row::accepted(ParId::FeedForwardAccelerationFilterTime).check<check_zero>(),
    Row::accepted(ParId::FeedForwardInertiaSource).one_of<0>(),
    Row::parameter<&PositionLoop::load_torque_par_id>(ParId::FeedForwardLoadTorqueSource)
        .one_of<0>(),
};

}  // namespace

// A refused limit leaves the former one in force. The lower bound is above 0, as `watch_lag_error`
// stops the axis once the lag error exceeds this limit.
DriveError lreg_wr_axlim_ds_stop(PositionLoop& loop, float limit) {
  if (auto error = check_range_fl(limit, epsilon, max_real)) return error;
  loop.lag_stop_limit = limit;
  return {};
}

void add_position_loop_parameters(ParameterTable& table) { table.add<&GdvAxis::loop>(rows); }

}  // namespace kvx10::gdv
