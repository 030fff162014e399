#include "motion/virtual_axis.hpp"

#include <cmath>
#include <utility>

#include "axis.hpp"
#include "motion/move_checks.hpp"

namespace kvx10::gdv {
namespace {

// Starts

DriveError check_not_stopping(const VirtualAxis& vax) {
  return vax.runs(Move::Stop) ? ErrorCode::MoveWhileStopping : DriveError{};
}

/// `rates` are in units/s and units/s².
DriveError start(GdvAxis& axis, const MoveRequest& request, const SpeedsAndRamps& rates) {
  VirtualAxis& vax = axis.virtual_axis;
  if (auto error = check_not_stopping(vax)) return error;
  launch(axis, vax, request, ProfileLimits::of(per_cycle(rates, axis.cycle)));
  vax.automat.switch_off();
  return {};
}

DriveError move_to(GdvAxis& axis, std::int32_t target) {
  axis.virtual_axis.absolute_target = {target};
  return start(axis, {Move::Positioning}, axis.virtual_axis.basis);
}

DriveError start_absolute(GdvAxis& axis, VirtualAxis& vax, std::int32_t target) {
  vax.target_position = target;
  return move_to(axis, target);
}

DriveError start_relative(GdvAxis& axis, VirtualAxis& vax, std::int32_t distance) {
  vax.relative_distance = distance;
  return move_to(axis, wrapping_add(vax.relative_base(), distance));
}

DriveError start_periodic(GdvAxis& axis, VirtualAxis& vax, std::int32_t target) {
  vax.target_position = target;
  const SpfRecord::Motion from =
      vax.spf.unfiltered_motion(vax.active() && vax.move != Move::Automat);
  return move_to(axis, wrap(vax.periodic_target(from, per_cycle(vax.basis, axis.cycle))));
}

template <int direction>
DriveError start_speed_move(GdvAxis& axis, VirtualAxis& vax, float speed) {
  if (auto error = check_range_fl(speed, 0.0f, max_real)) return error;
  vax.basis.*rates_in_direction(direction).speed = speed;
  // Kept as the basis speed all the same; not run if a cycle's travel would not fit a position.
  if (auto error = check_speed_range(axis, speed)) return error;
  return start(axis, {Move::Speed, direction * speed * axis.cycle.seconds}, vax.basis);
}

DriveError keep_current_speed(GdvAxis& axis, const VirtualAxis& vax) {
  SpeedsAndRamps rates = vax.basis;
  rates.*rates_in_direction(vax.speed).speed = std::abs(vax.speed);
  return start(axis, {Move::Speed, vax.speed * axis.cycle.seconds}, rates);
}

DriveError halt(GdvAxis& axis, const VirtualAxis& vax, float deceleration) {
  SpeedsAndRamps rates = vax.basis;
  rates.positive_deceleration = rates.negative_deceleration = deceleration;
  return start(axis, {Move::Speed}, rates);
}

DriveError start_cyclic_position(GdvAxis& axis, const VirtualAxis& vax, CyclicStart value) {
  MoveRequest request;
  if (auto error = make_cyclic_position_request(value, request)) return error;
  return start(axis, request, vax.basis);
}

DriveError start_cyclic_speed(GdvAxis& axis, const VirtualAxis& vax, CyclicStart value) {
  return start(axis, {.move = Move::CyclicSpeed, .filtered = value != CyclicStart::Unfiltered},
               vax.basis);
}

DriveError home(GdvAxis& axis, VirtualAxis& vax, std::int32_t position) {
  if (vax.active()) return ErrorCode::HomingWhileMoving;
  vax.spf.output_position = {position};
  vax.period.reset_modulo_offset(vax.spf.output_position);
  vax.event_start_status = 0;
  axis.status.word.clear(vax.bits.in_position);
  return {};
}

// Stops

/// Brakes with `rates` (units/s²), to which no override applies.
void init_movement_stop(GdvAxis& axis, StopRamp ramp, const SpeedsAndRamps& rates,
                        StopCause cause) {
  VirtualAxis& vax = axis.virtual_axis;
  vax.event_start_status = 0;
  if (!vax.active() || vax.move == Move::Stop) return;

  SpfRecord& spf = vax.spf;
  spf.begin(ramp == StopRamp::BasisJoltLimited, true);
  spf.mode = ProfileMode::Speed;
  spf.commanded_speed = spf.set_speed = 0;
  spf.limits = ProfileLimits::of(per_cycle(rates, axis.cycle));
  show_started(axis, vax, Move::Stop);
  if (cause == StopCause::DriveEvent) init_abort_drive_event_bit(axis, vax);
  vax.automat.switch_off();
}

void stop_as_configured(GdvAxis& axis, const VirtualAxis& vax, std::uint8_t index) {
  init_movement_stop(axis, vax.stop_ramps[index], vax.basis, StopCause::Command);
}

void stop_with_deceleration(GdvAxis& axis, float deceleration) {
  init_movement_stop(axis, StopRamp::Basis,
                     {0, 0, deceleration, deceleration, deceleration, deceleration},
                     StopCause::Command);
}

void configure_stop(VirtualAxis& vax, StopRamp ramp) { vax.stop_ramps[vax.written_stop] = ramp; }

enum class TriggeredError : std::uint16_t { Warning = 0, Error = 1, ErrorWithStop = 2 };

void trigger_error(GdvAxis& axis, TriggeredError kind) {
  if (kind == TriggeredError::ErrorWithStop) abort_movement_vax1(axis);
  const ErrorCode code =
      kind == TriggeredError::Warning ? ErrorCode::WarningByCommand : ErrorCode::ErrorByCommand;
  axis.virtual_errors.enter({code, to_word(kind)});
}

// The cam automat

DriveError start_automat(GdvAxis& axis, VirtualAxis& vax) {
  SpfRecord& spf = vax.spf;
  if (auto error = check_not_stopping(vax)) return error;
  const SlaveMotion motion{spf.output_speed, spf.output_acceleration};
  if (auto error = init_camaut_start(axis, vax.automat, motion)) return error;
  spf.limits = ProfileLimits::of(per_cycle(vax.basis, axis.cycle));
  couple_automat(axis, vax, spf.output_position);
  return {};
}

DriveError command_automat(GdvAxis& axis, VirtualAxis& vax, AutomatCommand command) {
  if (command == AutomatCommand::Start) return start_automat(axis, vax);
  if (command != AutomatCommand::Stop) return ErrorCode::ParameterOutOfRange;
  if (vax.runs(Move::Automat)) {
    init_movement_stop(axis, StopRamp::Basis, vax.basis, StopCause::Command);
  }
  return {};
}

void vax1_cam_abortfct(GdvAxis& axis, AutomatEnd end) {
  VirtualAxis& vax = axis.virtual_axis;
  if (end == AutomatEnd::Aborted || vax.spf.ends.follows_automat())
    return abort_movement_vax1(axis);
  show_stopped(axis, vax);
  vax.automat.switch_off();
}

// The cycle

void state_active_aut_fct(GdvAxis& axis, VirtualAxis& vax) {
  SpfRecord& spf = vax.spf;
  camaut_cycle(axis, vax.automat);
  // The automat writes to the output, but has not always the last word on it.
  const IntFlo automat_position = std::exchange(spf.output_position, spf.position);
  if (vax.move != Move::Automat) return;

  if (spf.ends.follows_automat()) {
    spf.next_target = automat_position;
    spf.spf_cycle();
    return;
  }
  spf.pass_on(automat_position);
  spf.position = automat_position;
  if (!vax.active()) {
    spf.speed = 0;
    spf.halt_output();
  }
}

void state_active_spf_fct(GdvAxis& axis, VirtualAxis& vax) {
  if (vax.step() == StepResult::Running) return;
  vax.spf.speed = 0;
  show_stopped(axis, vax);
  axis.status.word.set(vax.bits.in_position, vax.move == Move::Positioning);
}

// Parameters

DriveError set_speed_override(VirtualAxis& vax, std::uint16_t value) {
  if (auto error = check_speed_override(value)) return error;
  vax.speed_override.value = value;
  vax.refresh_overrides();
  return {};
}

DriveError set_acceleration_override(VirtualAxis& vax, std::uint16_t value) {
  if (auto error = check_acceleration_override(value)) return error;
  vax.acceleration_override.value = value;
  vax.refresh_overrides();
  return {};
}

DriveError set_overrides(VirtualAxis& vax, std::uint16_t speed, std::uint16_t acceleration) {
  if (auto error = set_speed_override(vax, speed)) return error;
  return set_acceleration_override(vax, acceleration);
}

using Row = ParRow<VirtualAxis>;
constexpr std::uint32_t last_stop_index = std::tuple_size_v<decltype(VirtualAxis::stop_ramps)> - 1;

constexpr Row command_rows[] = {
    Row::list_command<start_absolute>(ParId::VirtualStartAbsoluteMove,
                                      {ParId::VirtualTargetPosition}),
    Row::list_command<start_relative>(ParId::VirtualStartRelativeMove,
                                      {ParId::VirtualRelativeDistance}),
    Row::list_command<start_periodic>(ParId::VirtualStartPeriodicMove,
                                      {ParId::VirtualTargetPosition}),
    Row::list_command<start_speed_move<+1>>(ParId::VirtualStartPositiveMove,
                                            {ParId::VirtualPositiveSpeed}),
    Row::list_command<start_speed_move<-1>>(ParId::VirtualStartNegativeMove,
                                            {ParId::VirtualNegativeSpeed}),
    Row::command<keep_current_speed>(ParId::VirtualStartMoveWithCurrentSpeed),
    Row::command<halt>(ParId::VirtualHaltWithDeceleration).range(epsilon, max_real),
    Row::command<start_cyclic_position>(ParId::VirtualStartCyclicPositionMove),
    Row::command<start_cyclic_speed>(ParId::VirtualStartCyclicSpeedMove)
        .one_of<CyclicStart::Unchecked, CyclicStart::Unfiltered, CyclicStart::Standard>(),
    Row::command<command_automat>(ParId::VirtualAutomatCommand),
    Row::command<stop_as_configured>(ParId::VirtualStop).range(0u, last_stop_index),
    Row::command<stop_with_deceleration>(ParId::VirtualStopWithDeceleration)
        .range(epsilon, max_real),
    Row::command<home>(ParId::VirtualStartHoming),
    Row::command<trigger_error>(ParId::VirtualTriggerError)
        .at_most<to_underlying(TriggeredError::ErrorWithStop)>(),
};

template <float SpeedsAndRamps::*rate>
constexpr Row basis(ParId id, float min) {
  return Row::parameter<&VirtualAxis::basis, rate>(id).range(min, max_real);
}

using Rates = SpeedsAndRamps;

constexpr Row parameter_rows[] = {
    basis<&Rates::positive_speed>(ParId::VirtualPositiveSpeed, 0).then<limit_automat>(),
    basis<&Rates::negative_speed>(ParId::VirtualNegativeSpeed, 0),
    basis<&Rates::positive_acceleration>(ParId::VirtualPositiveAcceleration, epsilon)
        .then<limit_automat>(),
    basis<&Rates::positive_deceleration>(ParId::VirtualPositiveDeceleration, epsilon),
    basis<&Rates::negative_acceleration>(ParId::VirtualNegativeAcceleration, epsilon),
    basis<&Rates::negative_deceleration>(ParId::VirtualNegativeDeceleration, epsilon),

    Row::list_command<set_overrides>(
        ParId::VirtualOverride, {ParId::VirtualSpeedOverride, ParId::VirtualAccelerationOverride}),
    Row::parameter<&VirtualAxis::speed_override, &OverrideSetting::value>(
        ParId::VirtualSpeedOverride)
        .writer<set_speed_override>(),
    Row::parameter<&VirtualAxis::acceleration_override, &OverrideSetting::value>(
        ParId::VirtualAccelerationOverride)
        .writer<set_acceleration_override>(),

    Row::parameter<&VirtualAxis::spf, &SpfRecord::jolt_time>(ParId::VirtualJoltTime)
        .guard<check_stopped>()
        .check<check_jolt_time>()
        .then<restart_jolt_filter>(),
    Row::parameter<&VirtualAxis::spf, &SpfRecord::ends, &SoftwareEnds::mode>(
        ParId::VirtualSoftwareEndMode)
        .guard<check_stopped>()
        .one_of<SoftwareEndMode::Ignored, SoftwareEndMode::IgnoredFollowing>(),

    Row::parameter<&VirtualAxis::written_stop>(ParId::VirtualStopConfigurationIndex)
        .range(0u, last_stop_index),
    Row::command<configure_stop>(ParId::VirtualStopRamp)
        .one_of<StopRamp::Basis, StopRamp::BasisJoltLimited>(),

    Row::reading<&VirtualAxis::speed>(ParId::VirtualSpeed),
};

}  // namespace

void init_vax1_first(GdvAxis& axis) {
  VirtualAxis& vax = axis.virtual_axis;
  vax.spf.ends.mode = SoftwareEndMode::Ignored;
  restart_jolt_filter(axis, vax);
  init_camaut_first(vax.automat, vax.spf.output_position,
                    {.abort = vax1_cam_abortfct,
                     .errors = &axis.virtual_errors,
                     .max_speed = &vax.basis.positive_speed,
                     .max_acceleration = &vax.basis.positive_acceleration,
                     .started = &vax.automat_started,
                     .is_virtual = true});
}

void vax1_cycle(GdvAxis& axis) {
  VirtualAxis& vax = axis.virtual_axis;
  if (!vax.active()) return;
  vax.move == Move::Automat ? state_active_aut_fct(axis, vax) : state_active_spf_fct(axis, vax);
  vax.speed = vax.spf.output_speed / axis.cycle.seconds;
}

void abort_movement_vax1(GdvAxis& axis) {
  init_movement_stop(axis, StopRamp::Basis, axis.virtual_axis.basis, StopCause::DriveEvent);
}

void add_virtual_axis_parameters(ParameterTable& table) {
  table.add<&GdvAxis::virtual_axis>(command_rows);
  table.add<&GdvAxis::virtual_axis>(parameter_rows);
}

}  // namespace kvx10::gdv
