/*
 * Produces an axis's set position, one step per cycle. sgen_cycle first advances the cam automat,
 * then acts on the generator's state: an active movement is stepped according to its kind, and one
 * that has ended waits in position before it is shown as stopped. Limit switches, software ends, a
 * trigger stop and the acceleration limit can change or end a movement on the way. All of this
 * works on `axis.generator` and its profile record `spf`, which the functions that start or stop a
 * movement prepare for the next cycle.
 */
#include "motion/axis_generator.hpp"

#include <cmath>
#include <tuple>
#include <utility>

#include "axis.hpp"
#include "motion/move_checks.hpp"

namespace kvx10::gdv {
namespace {

// Adds the cycles of the loop's fifo to the waiting time: a time of 5 cycles and a fifo of 3 give
// a countdown of 8.
void wait_in_position(GdvAxis& axis) {
  AxisGenerator& generator = axis.generator;
  const auto waiting = saturate<std::int64_t>(generator.in_position_time / axis.cycle.seconds);
  generator.in_position_countdown =
      saturate<std::uint32_t>(waiting + axis.loop.fifo.total_cycles());
  generator.state = GeneratorState::WaitInPosition;
}

void state_wait_inpos_fct(GdvAxis& axis) {
  AxisGenerator& generator = axis.generator;
  // Tests the value before it is decremented: a countdown of 8 returns eight times and finishes in
  // the ninth cycle, one of 0 finishes at once.
  if (generator.in_position_countdown-- != 0) return;
  show_stopped(axis, generator);
  // Only a positioning has a target to report; other movements end without the InPosition bit.
  if (generator.move == Move::Positioning) {
    generator.target_reached = StatusBit::InPosition;
    axis.status.word.set(StatusBit::InPosition);
  }
  if (homing_active(axis)) exec_v_move_ack(axis);
}

/// Returns whether the movement has ended.
bool conclude(GdvAxis& axis, StepResult result) {
  // Reaching a software end enters an error and aborts the drive event, yet goes on to the same
  // wait in position as a normal finish. No emergency stop is started here.
  if (result == StepResult::Running) return false;
  if (result != StepResult::Finished) {
    axis.errors.enter(result == StepResult::AtPositiveEnd ? ErrorCode::PositiveSwLimitReached
                                                          : ErrorCode::NegativeSwLimitReached);
    init_abort_drive_event_bit(axis);
  }
  wait_in_position(axis);
  return true;
}

void stop_with_error(GdvAxis& axis, DriveError error, AfterStop after) {
  axis.errors.enter(error);
  init_emergency_stop(axis, axis.stop.error_ramp, after);
}

/// Stops the axis if an active limit switch blocks the way it moves.
[[gnu::noinline]] bool stop_at_limit_switch(GdvAxis& axis) {
  const float speed = axis.generator.spf.output_speed;
  // An axis at standstill may rest on an active switch. The sign of the speed tells
  // limit_switch_blocks the direction, so the check depends on which way the axis moves.
  if (std::abs(speed) <= epsilon || !limit_switch_blocks(axis, speed)) return false;
  stop_with_error(
      axis,
      speed > 0.0f ? ErrorCode::PositiveLimitSwitchReached : ErrorCode::NegativeLimitSwitchReached,
      AfterStop::StayOn);
  return true;
}

bool stopped_by_limit_switch(GdvAxis& axis) {
  // Nearly every cycle finds neither switch active, which one test of the status word shows.
  return axis.status.word.has({StatusBit::PositiveEndSwitch, StatusBit::NegativeEndSwitch}) &&
         stop_at_limit_switch(axis);
}

bool lies_beyond_target(const SpfRecord& spf, IntFlo position) {
  // A position is beyond the target if it lies further on in the direction of travel: moving from
  // 100 to 500, 600 has an excess of +100; moving from 500 to 100, 50 has one of -50. The target
  // itself is not beyond.
  const float excess = spf.ends.way(spf.target, position);
  return spf.ends.way(spf.output_position, spf.target) >= 0.0f ? excess > 0.0f : excess < 0.0f;
}

void stop_after_trigger(GdvAxis& axis) {
  AxisGenerator& generator = axis.generator;
  TriggerStopState& trigger = generator.trigger_stop;
  // Must be read before the next step clears the edge pointer. The 64-bit sum cannot overflow, and
  // check_target_range gets it unwrapped.
  const std::int64_t stop_position = std::int64_t{trigger.edge->position} + trigger.armed_distance;
  // Disarmed before any check, so one edge is acted on at most once, even if the movement then
  // keeps its old target.
  watch_trigger_edge(axis, nullptr);
  const IntFlo target{wrap(stop_position)};
  if (trigger.mode == TriggerStopMode::BeforeTarget && generator.move == Move::Positioning &&
      lies_beyond_target(generator.spf, target)) {
    return;
  }

  generator.absolute_target = target;
  if (check_target_range(generator, stop_position) || check_sw_hw_end_x_z(axis, target)) {
    axis.errors.enter(ErrorCode::TriggerDistanceExceedsSwLimit);
    return;
  }
  // Taken before head_for replaces the old target: an old target of 5000 and a stop at 4200 give
  // 800.
  trigger.target_difference = wrapping_sub(generator.spf.target.whole, target.whole);
  generator.spf.head_for(target);
  // A speed movement becomes a positioning here, so it too ends with the InPosition bit.
  generator.move = Move::Positioning;
}

bool trigger_came(const GdvAxis& axis) {
  // Nearly every movement runs without a trigger stop, which the axis's first line shows.
  if (!axis.watches_trigger) return false;
  const TriggerStopState& trigger = axis.generator.trigger_stop;
  // Any time other than the one noted at arming counts as a new edge.
  return trigger.edge && trigger.edge->time_us != trigger.armed_time_us;
}

void state_active_spf_fct(GdvAxis& axis) {
  if (stopped_by_limit_switch(axis)) return;
  // Comes before the step, so that the new target already shapes this cycle's movement.
  if (trigger_came(axis)) stop_after_trigger(axis);
  conclude(axis, axis.generator.step());
}

/// Whether the cam automat asks for more acceleration (units per cycle²) than the axis may take.
bool asks_too_much(const GdvAxis& axis, float acceleration) {
  // The limit is per second squared: 10000 at a cycle of 0.001 s allows 0.01 per cycle².
  // stop_for_acceleration divides by the same factor to report the value in the limit's unit.
  return std::abs(acceleration) > axis.generator.acceleration_stop_limit * axis.cycle.squared;
}

void stop_for_acceleration(GdvAxis& axis, float acceleration) {
  stop_with_error(axis,
                  {ErrorCode::AccelerationStopLimitExceeded, acceleration / axis.cycle.squared},
                  AfterStop::SwitchOff);
}

void follow_automat(GdvAxis& axis) {
  SpfRecord& spf = axis.generator.spf;
  spf.next_target = axis.generator.automat_position;
  // The automat's travel in this cycle minus that of the last one: from 1000 to 1012 at a
  // commanded speed of 10 is an acceleration of 2.
  const float acceleration = travel(spf.target, spf.next_target) - spf.commanded_speed;
  if (asks_too_much(axis, acceleration)) return stop_for_acceleration(axis, acceleration);
  spf.spf_cycle();
}

void pass_on_automat(GdvAxis& axis) {
  AxisGenerator& generator = axis.generator;
  SpfRecord& spf = generator.spf;
  // A copy, so the end check below works on it without touching the automat's own position.
  IntFlo position = generator.automat_position;
  if (spf.ends.active()) {
    const StepResult result = spf.spf_sw_end(position);
    if (result != StepResult::Running) {
      spf.output_position = position;
      conclude(axis, result);
      generator.automat.release();
      return;
    }
  }

  // The output position stays the last one passed on until the new one has passed the checks;
  // it is only written once they have.
  const float speed = travel(spf.position, position);
  if (asks_too_much(axis, speed - spf.output_speed)) {
    spf.output_position = spf.position;
    return stop_for_acceleration(axis, speed - spf.output_speed);
  }
  spf.pass_on(position, speed);
  // Kept as the start of the next cycle's travel; writing it before the speed is computed would
  // make that speed 0.
  spf.position = position;
  // The automat may have ended in this very cycle. Its last position is still passed on before the
  // output is halted.
  if (!generator.automat_started) {
    spf.halt_output();
    wait_in_position(axis);
  }
}

void state_active_cam_fct(GdvAxis& axis) {
  if (stopped_by_limit_switch(axis)) return;
  axis.generator.spf.ends.follows_automat() ? follow_automat(axis) : pass_on_automat(axis);
}

void state_active_fct(GdvAxis& axis) {
  AxisGenerator& generator = axis.generator;
  switch (generator.move) {
    case Move::Automat: return state_active_cam_fct(axis);
    // Direct positions and homing bypass the limit switch and trigger tests that the default case
    // makes in state_active_spf_fct.
    case Move::DirectPosition: return generator.spf.pass_on(generator.direct_position.get());
    case Move::Homing: conclude(axis, generator.step()); return;
    default: return state_active_spf_fct(axis);
  }
}

void sgen_cam_abortfct(GdvAxis& axis, AutomatEnd end) {
  if (end == AutomatEnd::Finished) {
    // A profile that follows the automat may lag behind it, and is still moving then.
    end_automat(axis, axis.generator.spf.ends.follows_automat());
  } else if (axis.generator.runs(Move::Automat)) {
    init_emergency_stop(axis, axis.stop.error_ramp, AfterStop::StayOn);
  }
}

}  // namespace

// Hands the automat addresses within the axis, for its errors, limits and started flag, so the
// axis must stay where it is in memory afterwards.
void init_sgen_first(GdvAxis& axis) {
  AxisGenerator& generator = axis.generator;
  restart_jolt_filter(axis, generator);
  init_camaut_first(generator.automat, generator.automat_position,
                    {.abort = sgen_cam_abortfct,
                     .errors = &axis.errors,
                     .max_speed = &generator.limits.positive_speed,
                     .max_acceleration = &generator.limits.positive_acceleration,
                     .started = &generator.automat_started});
}

// Sets edge and flag together. trigger_came looks at the flag first, so an edge entered without it
// would go unnoticed.
void watch_trigger_edge(GdvAxis& axis, const EdgeRecord* edge) {
  axis.generator.trigger_stop.edge = edge;
  axis.watches_trigger = edge != nullptr;
}

void sgen_cycle(GdvAxis& axis) {
  AxisGenerator& generator = axis.generator;
  // Runs before the state is looked at, so the movement uses this cycle's automat position, and a
  // started automat advances even while the axis is stopped.
  if (generator.automat_started) camaut_cycle(axis, generator.automat);
  switch (generator.state) {
    case GeneratorState::Stopped: return;
    case GeneratorState::Active: return state_active_fct(axis);
    case GeneratorState::WaitInPosition: return state_wait_inpos_fct(axis);
  }
}

void leave_previous_move(AxisGenerator& generator) {
  // Clearing the flag along with the test makes sure the lag error is released once for each time
  // it was held.
  if (std::exchange(generator.holds_lag_error, false)) std::ignore = release_lag_error();
  generator.target_reached = {};
  generator.automat.release();
}

// Shows the axis as stopped at once, without a ramp. InPosition is cleared because no target was
// reached.
void stop_sgen_movement(GdvAxis& axis) {
  leave_previous_move(axis.generator);
  show_stopped(axis, axis.generator);
  axis.status.word.clear(StatusBit::InPosition);
  axis.generator.event_start_status = 0;
  stop_refp(axis);
}

void end_automat(GdvAxis& axis, bool stop_axis) {
  axis.generator.automat.switch_off();
  // Switching the automat off leaves an axis that runs another movement alone; only one that runs
  // the automat is ramped down.
  if (stop_axis && axis.generator.runs(Move::Automat)) {
    init_emergency_stop(axis, StopRamp::Limit, AfterStop::StayOn, StopCause::Command);
  }
}

void refp_v_move_rqst(GdvAxis& axis, int direction, float speed, float acceleration) {
  AxisGenerator& generator = axis.generator;
  SpfRecord& spf = generator.spf;
  // Asks whether the generator is active before show_started announces the homing movement, so the
  // profile learns the state it is taking over from.
  spf.begin(true, generator.active());
  spf.mode = ProfileMode::Speed;
  // Turns units per second into units per cycle: direction -1, speed 2000 and a cycle of 0.002 s
  // give -4.
  spf.set_speed = spf.commanded_speed = static_cast<float>(direction) * speed * axis.cycle.seconds;
  spf.limits = ProfileLimits::of(per_cycle(
      {speed, speed, acceleration, acceleration, acceleration, acceleration}, axis.cycle));
  spf.end_handling = SoftwareEndMode::Ignored;
  watch_trigger_edge(axis, nullptr);
  leave_previous_move(generator);
  show_started(axis, generator, Move::Homing);
}

void init_abort_drive_event_bit(GdvAxis& axis) { init_abort_drive_event_bit(axis, axis.generator); }

DriveError check_wr_move_active(const GdvAxis& axis) { return check_stopped(axis.generator); }

void sgen_reset_modulo_offset(GdvAxis& axis) {
  axis.generator.period.reset_modulo_offset(axis.generator.spf.output_position);
}

}  // namespace kvx10::gdv
