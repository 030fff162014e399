// The commands that start and halt the movements of the axis.

#include <algorithm>
#include <cmath>
#include <utility>

#include "axis.hpp"
#include "motion/braking.hpp"
#include "motion/move_checks.hpp"

namespace kvx10::gdv {
namespace {

struct AxisMoveRequest : MoveRequest {
  MoveConfiguration configuration = MoveConfiguration::Basis;
  SpeedsAndRamps rates{};  ///< The configuration's, unless the command adjusts them.
  float direction = 0;     ///< Of a speed move, even at speed 0. A halt has none.
  bool checks_limits = true;
  bool holds_lag_error = false;
};

AxisMoveRequest request_for(const GdvAxis& axis, Move move, float speed = 0) {
  const MoveConfiguration configuration = axis.generator.basis_configuration;
  return {{move, speed}, configuration, rates_of(axis, configuration)};
}

DriveError arm_trigger_stop(GdvAxis& axis) {
  TriggerStopState& trigger = axis.generator.trigger_stop;
  if (trigger.mode > TriggerStopMode::Always) return ErrorCode::ParameterOutOfRange;
  if (trigger.mode == TriggerStopMode::Off) {
    watch_trigger_edge(axis, nullptr);
    return {};
  }
  const EdgeRecord* edge = trigger.edge;
  if (auto error = set_trig_ts_ptr(axis.inputs, trigger.event, edge)) return error;
  watch_trigger_edge(axis, edge);
  if (trigger.edge) trigger.armed_time_us = trigger.edge->time_us;
  trigger.armed_distance = trigger.distance;
  trigger.target_difference = 0;
  return {};
}

DriveError check_way(const GdvAxis& axis, const AxisMoveRequest& request) {
  const AxisGenerator& generator = axis.generator;
  switch (request.move) {
    case Move::Positioning: return check_sw_hw_end_x_z(axis, generator.absolute_target);
    case Move::CyclicPosition: return check_sw_hw_end_x_z(axis, generator.cyclic_position.get());
    case Move::CyclicSpeed: return check_sw_hw_end_v(axis, generator.cyclic_speed.get());
    default: return check_sw_hw_end_v(axis, request.direction);
  }
}

DriveError init_nachlauffunktion_f(GdvAxis& axis, const AxisMoveRequest& request) {
  const ProfileLimits limits = limits_of(axis, request.configuration, request.rates);
  const bool is_basis = request.configuration == MoveConfiguration::Basis;
  if (auto error = check_start_state(axis)) return error;
  if (auto error = check_move_para(axis, limits, is_basis && request.checks_limits)) return error;
  if (auto error = arm_trigger_stop(axis)) return error;
  if (auto error = check_way(axis, request)) return error;
  if (request.holds_lag_error) {
    if (auto error = force_lag_error()) return error;
  }

  AxisGenerator& generator = axis.generator;
  generator.holds_lag_error = generator.holds_lag_error && !request.holds_lag_error;
  leave_previous_move(generator);
  generator.holds_lag_error = request.holds_lag_error;
  generator.checks_limits = request.checks_limits;
  launch(axis, generator, request, limits);
  return {};
}

DriveError start_without_trigger(GdvAxis& axis, const AxisMoveRequest& request) {
  axis.generator.trigger_stop.mode = TriggerStopMode::Off;
  return init_nachlauffunktion_f(axis, request);
}

// Positioning

DriveError move_to(GdvAxis& axis, std::int64_t target, TriggerStopMode mode) {
  axis.generator.absolute_target = {wrap(target)};
  axis.generator.trigger_stop.mode = mode;
  if (auto error = check_start_state(axis)) return error;
  if (auto error = check_target_range(axis.generator, target)) return error;
  return init_nachlauffunktion_f(axis, request_for(axis, Move::Positioning));
}

DriveError start_absolute(GdvAxis& axis, std::int32_t target, TriggerStopMode mode) {
  axis.generator.target_position = target;
  return move_to(axis, target, mode);
}

DriveError start_relative(GdvAxis& axis, std::int32_t distance, TriggerStopMode mode) {
  axis.generator.relative_distance = distance;
  return move_to(axis, std::int64_t{axis.generator.relative_base()} + distance, mode);
}

SpfRecord::Motion unfiltered_motion(const Generator& generator) {
  return generator.spf.unfiltered_motion(generator.active() && generator.spf.filter_on);
}

DriveError start_periodic(GdvAxis& axis, std::int32_t target, TriggerStopMode mode) {
  AxisGenerator& generator = axis.generator;
  generator.target_position = target;
  return move_to(axis,
                 generator.periodic_target(unfiltered_motion(generator),
                                           rates_of(axis, generator.basis_configuration)),
                 mode);
}

/// Keeps the automat's fraction, so that a restart of the automat from there makes no step.
DriveError start_towards_automat(GdvAxis& axis, std::int32_t target) {
  axis.generator.absolute_target = {target, axis.generator.automat_position.fraction};
  return start_without_trigger(axis, request_for(axis, Move::Positioning));
}

/// The gentlest deceleration from `planned` to `most` that stops `speed` within `distance`.
float deceleration_to_stop(float distance, float speed, float planned, float most) {
  if (distance >= std::abs(invspf_delta_x(speed, planned))) return planned;
  if (distance < std::abs(invspf_delta_x(speed, most))) return most;
  return std::min(invspf_b_ta(distance, speed), most);
}

DriveError start_adjusting_deceleration(GdvAxis& axis, std::int32_t target) {
  AxisGenerator& generator = axis.generator;
  generator.target_position = target;
  generator.absolute_target = {target};
  generator.trigger_stop.mode = TriggerStopMode::Off;
  if (generator.acceleration_override.value != Override::full) {
    return {ErrorCode::NecessaryParameterInvalid, ParId::AccelerationOverride};
  }

  AxisMoveRequest request = request_for(axis, Move::Positioning);
  const auto [position, speed] = unfiltered_motion(generator);
  if (speed != 0.0f) {
    const RatesInDirection in = rates_in_direction(speed);
    const float way = generator.spf.ends.way(position, generator.absolute_target);
    request.rates.*in.deceleration =
        deceleration_to_stop(speed > 0.0f ? way : -way, speed, request.rates.*in.deceleration,
                             rates_of(axis, MoveConfiguration::AxisLimits).*in.deceleration);
    // Without a speed to go on with, braking is all that the axis can do.
    if (request.rates.*in.speed < epsilon) request.move = Move::Speed;
  }
  return init_nachlauffunktion_f(axis, request);
}

// Speed moves

/// `speed` is per cycle, and stands in for the basis speed of its direction.
DriveError move_at(GdvAxis& axis, float direction, float speed) {
  AxisMoveRequest request = request_for(axis, Move::Speed, direction * speed);
  request.direction = direction;
  if (request.configuration == MoveConfiguration::Basis) {
    request.rates.*rates_in_direction(direction).speed = speed;
  }
  return init_nachlauffunktion_f(axis, request);
}

template <int direction>
DriveError start_speed_move(GdvAxis& axis, float speed, TriggerStopMode mode) {
  if (auto error = check_speed_range(axis, speed)) return error;
  axis.generator.trigger_stop.mode = mode;
  if (auto error = move_at(axis, direction, speed * axis.cycle.seconds)) return error;
  axis.generator.basis.*rates_in_direction(direction).speed = speed;
  return {};
}

DriveError keep_current_speed(GdvAxis& axis) {
  const float speed = axis.generator.spf.output_speed;
  return move_at(axis, speed >= 0.0f ? 1.0f : -1.0f, std::abs(speed));
}

DriveError halt(GdvAxis& axis) {
  AxisGenerator& generator = axis.generator;
  if (auto error = check_start_state(axis)) return error;
  if (!generator.active()) return {};
  if (!generator.runs_basis_move()) return ErrorCode::NotABasisMovement;
  generator.move = Move::Speed;
  generator.spf.mode = ProfileMode::Speed;
  generator.spf.commanded_speed = generator.spf.set_speed = 0;
  return {};
}

DriveError halt_with_deceleration(GdvAxis& axis, float deceleration) {
  const DriveError warning =
      limit_wrn_range_fl(deceleration, epsilon, axis.generator.limits.positive_deceleration);
  AxisMoveRequest request{{Move::Speed}, MoveConfiguration::Halt, AxisGenerator::unset_rates};
  request.rates.positive_deceleration = deceleration * axis.cycle.squared;
  request.rates.negative_deceleration = request.rates.positive_deceleration;
  const DriveError error = start_without_trigger(axis, request);
  return error ? error : warning;
}

// Cyclic set values

DriveError start_cyclic_speed(GdvAxis& axis, CyclicStart start) {
  using enum CyclicStart;
  axis.generator.trigger_stop.mode = TriggerStopMode::Off;
  if (!is_one_of(start, Unchecked, Unfiltered, SpeedControl, UnfilteredSpeedControl, Standard)) {
    return ErrorCode::ParameterOutOfRange;
  }
  AxisMoveRequest request = request_for(axis, Move::CyclicSpeed);
  request.filtered = !is_one_of(start, Unfiltered, UnfilteredSpeedControl);
  request.checks_limits = is_one_of(start, SpeedControl, Standard);
  request.holds_lag_error = is_one_of(start, SpeedControl, UnfilteredSpeedControl);
  return init_nachlauffunktion_f(axis, request);
}

DriveError start_cyclic_position(GdvAxis& axis, CyclicStart start) {
  axis.generator.trigger_stop.mode = TriggerStopMode::Off;
  AxisMoveRequest request = request_for(axis, Move::CyclicPosition);
  if (auto error = make_cyclic_position_request(start, request)) return error;
  request.checks_limits = is_one_of(start, CyclicStart::StandingTarget, CyclicStart::Standard);
  return init_nachlauffunktion_f(axis, request);
}

/// Nothing watches a direct position, and the application must have said so in each case.
DriveError check_nothing_watches(const AxisGenerator& generator) {
  constexpr ErrorCode invalid = ErrorCode::NecessaryParameterInvalid;
  if (generator.ignore_limit_switches == 0) return {invalid, ParId::IgnoreLimitSwitches};
  if (generator.automat.started()) return {invalid, ParId::AutomatStatus};
  if (generator.spf.ends.mode != SoftwareEndMode::Ignored) return {invalid, ParId::SoftwareEndMode};
  return {};
}

DriveError start_direct_position(GdvAxis& axis, CyclicStart start) {
  AxisGenerator& generator = axis.generator;
  if (start != CyclicStart::Standard) return ErrorCode::ParameterOutOfRange;
  if (auto error = check_stopped(generator)) return error;
  if (auto error = check_nothing_watches(generator)) return error;
  if (auto error = check_start_state(axis)) return error;
  generator.spf.filter_on = false;
  leave_previous_move(generator);
  show_started(axis, generator, Move::DirectPosition);
  return {};
}

// The cam automat

DriveError start_automat(GdvAxis& axis, bool restart) {
  AxisGenerator& generator = axis.generator;
  const SpfRecord& spf = generator.spf;
  if (auto error = check_start_state(axis)) return error;
  if (restart && !generator.automat.started()) return ErrorCode::RestartWithoutCamAutomat;

  generator.automat.start_shift =
      wrapping_sub(spf.output_position.whole, generator.automat_position.whole);
  if (restart) {
    init_camaut_restart(axis, generator.automat, spf.output_position);
  } else {
    generator.automat_position = spf.output_position;
    const SlaveMotion motion{spf.output_speed, spf.output_acceleration};
    if (auto error = init_camaut_start(axis, generator.automat, motion)) return error;
  }

  if (spf.ends.mode != SoftwareEndMode::Ignored) set_move_para_cam(axis);
  leave_previous_move(generator);
  couple_automat(axis, generator, generator.automat_position);
  return {};
}

DriveError command_automat(GdvAxis& axis, AutomatCommand command) {
  switch (command) {
    case AutomatCommand::Start: return start_automat(axis, false);
    case AutomatCommand::Restart: return start_automat(axis, true);
    case AutomatCommand::Stop: end_automat(axis, true); return {};
    default: return ErrorCode::ParameterOutOfRange;
  }
}

using Row = ParRow<AxisGenerator>;

constexpr Row rows[] = {
    Row::list_command<start_absolute>(ParId::StartAbsoluteMove,
                                      {ParId::TargetPosition, ParId::MoveMode}),
    Row::list_command<start_relative>(ParId::StartRelativeMove,
                                      {ParId::RelativeDistance, ParId::MoveMode}),
    Row::list_command<start_periodic>(ParId::StartPeriodicMove,
                                      {ParId::TargetPosition, ParId::MoveMode}),
    Row::list_command<start_speed_move<+1>>(ParId::StartPositiveMove,
                                            {ParId::PositiveSpeed, ParId::MoveMode}),
    Row::list_command<start_speed_move<-1>>(ParId::StartNegativeMove,
                                            {ParId::NegativeSpeed, ParId::MoveMode}),
    Row::command<start_adjusting_deceleration>(ParId::StartMoveAdjustingDeceleration),
    Row::command<keep_current_speed>(ParId::StartMoveWithCurrentSpeed),
    Row::command<halt>(ParId::Halt),
    Row::command<halt_with_deceleration>(ParId::HaltWithDeceleration),
    Row::command<start_cyclic_speed>(ParId::StartCyclicSpeedMove),
    Row::command<start_cyclic_position>(ParId::StartCyclicPositionMove),
    Row::command<start_direct_position>(ParId::StartDirectPositionMove).not_cyclic(),
    Row::command<start_towards_automat>(ParId::AutomatStartAbsoluteMove),
    Row::command<command_automat>(ParId::AutomatCommand),
};

}  // namespace

void add_move_commands(ParameterTable& table) { table.add<&GdvAxis::generator>(rows); }

}  // namespace kvx10::gdv
