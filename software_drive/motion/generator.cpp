/*
 * Carries out the part of a movement that both generators share. `launch` turns a checked request
 * into aims for the profile, `couple_automat` hands over to the cam automat, and both pass through
 * `show_started`, which keeps the state, the kind of move and the status bits in step.
 * `Generator::step` advances the profile by one cycle. Limits without override stay in `planned`,
 * from which `refresh_overrides` derives what the profile uses. The guards and checks towards the
 * end serve the parameter rows.
 */
#include "motion/generator.hpp"

#include <algorithm>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

/// Tells the profile what to aim for.
void aim(const GdvAxis& axis, Generator& generator, const MoveRequest& request) {
  SpfRecord& spf = generator.spf;
  spf.commanded_speed = request.speed;
  spf.end_handling = spf.ends.mode;
  switch (request.move) {
    case Move::Positioning:
      spf.head_for(generator.absolute_target);
      // The target has been checked against the ends, so the way there needs no watching.
      if (spf.ends.active()) spf.end_handling = SoftwareEndMode::Ignored;
      break;
    case Move::CyclicPosition:
      spf.target = generator.absolute_target = generator.cyclic_position.get();
      spf.mode = request.moving_target ? ProfileMode::MovingTarget : ProfileMode::CyclicTarget;
      break;
    case Move::CyclicSpeed:
      spf.mode = ProfileMode::CyclicSpeed;
      spf.commanded_speed = axis.cycle.seconds;  // Converts the input from units/s.
      break;
    default: spf.mode = ProfileMode::Speed;
  }
}

void stop_ev_bit_cyc_fct(GdvAxis& axis, Generator& generator) {
  std::int32_t& remaining_us = generator.stop_event_remaining_us;
  // Widened to 64 bits so that the subtraction cannot wrap. 3000 µs at a cycle of 1000 µs runs out
  // in the third call; the bit then stays until no movement is active, and the function takes
  // itself off the list.
  remaining_us = std::max(saturate(std::int64_t{remaining_us} - axis.cycle.us), 0);
  if (remaining_us > 0 || !generator.movement_active.none()) return;
  axis.status.word.clear(generator.bits.stopped_by_drive);
  axis.cyclic.delete_cycsysfct(generator.stop_event_element);
}

void track_period(Generator& generator) {
  generator.period.cyclic_modulo_offset_fct(generator.spf.output_position);
}

/// Even a refused length makes the generator look for its period afresh.
DriveError init_modulo_fct(GdvAxis& axis, Generator& generator, std::int32_t length) {
  PositionPeriod& period = generator.period;
  const DriveError error = check_range_i4(length, 1, PositionPeriod::max_length);
  if (!error) {
    period.length = length;
    axis.cyclic.enter_cycsysfct<track_period>(period.element, generator);
  }
  period.reset_modulo_offset(generator.spf.output_position);
  return error;
}

using Row = ParRow<Generator>;
constexpr auto period = &Generator::period;

constexpr Row rows[] = {
    Row::reading<&Generator::target_position>(
        {ParId::TargetPosition, ParId::VirtualTargetPosition}),
    Row::reading<&Generator::relative_distance>(
        {ParId::RelativeDistance, ParId::VirtualRelativeDistance}),
    Row::reading<&Generator::absolute_target, &IntFlo::whole>(
        {ParId::AbsoluteTargetPosition, ParId::VirtualAbsoluteTargetPosition}),
    Row::reading<&Generator::spf, &SpfRecord::output_position>(
        {ParId::InputSetPosition, ParId::VirtualPosition}),

    Row::input<&Generator::cyclic_position>(
        {ParId::CyclicPositionSource, ParId::VirtualCyclicPositionSource})
        .write_only(),
    Row::input<&Generator::cyclic_speed>(
        {ParId::CyclicSpeedSource, ParId::VirtualCyclicSpeedSource})
        .write_only(),

    Row::parameter<period, &PositionPeriod::length>(
        {ParId::PositionPeriod, ParId::VirtualPositionPeriod})
        .writer<init_modulo_fct>(),
    Row::parameter<period, &PositionPeriod::offset>(
        {ParId::PeriodOffset, ParId::VirtualPeriodOffset}),
    Row::parameter<period, &PositionPeriod::direction>(
        {ParId::PeriodDirection, ParId::VirtualPeriodDirection})
        .one_of<PeriodDirection::Positive, PeriodDirection::Negative, PeriodDirection::Present,
                PeriodDirection::ShortestWay, PeriodDirection::WithinPeriod>(),

    Row::accepted({ParId::GeneratorMode, ParId::VirtualGeneratorMode})
        .not_cyclic()
        .guard<check_stopped>()
        .range(0u, 0u)
        .then<restart_jolt_filter>(),
};

}  // namespace

std::int64_t Generator::periodic_target(SpfRecord::Motion from, const SpeedsAndRamps& rates) const {
  // Takes the ramp for the present direction of travel and scales it by the override, since
  // `rates` come without one.
  const float deceleration = rates.*rates_in_direction(from.speed).deceleration;
  return period.init_cmd_modulo_move(target_position, from.position, from.speed,
                                     deceleration * acceleration_override.factor());
}

// Works from `planned` and `commanded_speed`, so repeated calls do not pile up factors. In a
// cyclic speed move `commanded_speed` is the cycle time, so the override reaches the input too:
// 0.001 s at an override of 5000 gives a `set_speed` of 0.0005.
void Generator::refresh_overrides() {
  if (!runs_basis_move()) return;
  spf.limits = planned.overridden(speed_override.factor(), acceleration_override.factor());
  spf.set_speed = spf.commanded_speed * speed_override.factor();
}

StepResult Generator::step() {
  // The input has to be in place before `spf_cycle` runs, or the profile would work with the value
  // of the previous cycle.
  if (move == Move::CyclicPosition) spf.next_target = cyclic_position.get();
  if (move == Move::CyclicSpeed) spf.speed_input = cyclic_speed.get();
  return spf.spf_cycle();
}

DrvErrorFifo& errors_of(GdvAxis& axis, const Generator& generator) {
  return generator.is_virtual ? axis.virtual_errors : axis.errors;
}

void launch(GdvAxis& axis, Generator& generator, const MoveRequest& request,
            const ProfileLimits& limits) {
  aim(axis, generator, request);
  // The order matters: `begin` must learn whether a movement was already running, so it comes
  // before `show_started` sets the state to Active. `refresh_overrides` comes last, because it
  // reads `planned` and does nothing until the state and the move say that a basis move runs.
  generator.spf.begin(request.filtered, generator.active());
  show_started(axis, generator, request.move);
  generator.planned = limits;
  generator.refresh_overrides();
}

void couple_automat(GdvAxis& axis, Generator& generator, IntFlo position) {
  SpfRecord& spf = generator.spf;
  spf.begin(false, false);
  // Where the ends follow the automat, the profile is set up as well, with the automat's position
  // as a moving target and the ends handled in their own mode.
  if (spf.ends.follows_automat()) {
    spf.mode = ProfileMode::MovingTarget;
    spf.target = position;
    spf.commanded_speed = 0;
    spf.end_handling = spf.ends.mode;
  }
  show_started(axis, generator, Move::Automat);
  generator.automat.activate();
}

void show_started(GdvAxis& axis, Generator& generator, Move move) {
  generator.state = GeneratorState::Active;
  generator.move = move;
  generator.movement_active = generator.bits.move_active;
  // A start disarms the event start, whoever gave it; `fire` arms it again after its own start.
  generator.event_start_status = 0;
  axis.status.word.set(generator.bits.move_active);
  axis.status.word.clear(generator.bits.in_position);
}

void show_stopped(GdvAxis& axis, Generator& generator) {
  generator.state = GeneratorState::Stopped;
  // `move` keeps its last value, so ask `runs` rather than `move` alone.
  generator.movement_active = {};
  axis.status.word.clear(generator.bits.move_active);
}

void init_abort_drive_event_bit(GdvAxis& axis, Generator& generator) {
  axis.status.word.set(generator.bits.stopped_by_drive);
  // The minimum time is a setting of the axis and is used for the virtual axis too.
  generator.stop_event_remaining_us = axis.generator.stop_event_minimum_us;
  axis.cyclic.enter_cycsysfct<stop_ev_bit_cyc_fct>(generator.stop_event_element, generator);
}

DriveError make_cyclic_position_request(CyclicStart start, MoveRequest& request) {
  using enum CyclicStart;
  // The speed control values are refused here, before `request` is touched.
  if (!is_one_of(start, StandingTarget, Unchecked, Unfiltered, Standard)) {
    return ErrorCode::ParameterOutOfRange;
  }
  request.move = Move::CyclicPosition;
  request.filtered = start != Unfiltered;
  request.moving_target = start != StandingTarget;
  return {};
}

DriveError check_stopped(const Generator& generator) {
  // WaitInPosition counts as moving too: only Stopped passes.
  if (generator.state == GeneratorState::Stopped) return {};
  return ErrorCode::NotWritableWhileMoving;
}

DriveError check_jolt_time(const GdvAxis& axis, float time) {
  return check_range_fl(time, 0.0f, JoltFilter::max_jolt_cycles * axis.cycle.seconds);
}

DriveError check_speed_override(std::uint16_t value) {
  return value <= OverrideSetting::max_value ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

DriveError check_acceleration_override(std::uint16_t value) {
  // 0 is refused here, though allowed for the speed, because it would take away every ramp,
  // braking included.
  return value != 0 ? check_speed_override(value) : ErrorCode::ParameterOutOfRange;
}

void restart_jolt_filter(const GdvAxis& axis, Generator& generator) {
  generator.spf.init_axlim_t_jolt(axis.cycle);
}

void limit_automat(Generator& generator) { init_camaut_axlim(generator.automat); }

void add_common_generator_parameters(ParameterTable& table) {
  // The index picks the ParID of each pair in the rows: 0 for the axis, 1 for the virtual axis.
  table.add<&GdvAxis::generator>(rows, 0);
  table.add<&GdvAxis::virtual_axis>(rows, 1);
  add_event_start_parameters(table);
}

}  // namespace kvx10::gdv
