// The limit values, movement parameters and status values of the axis's generator.

#include "axis.hpp"
#include "motion/move_checks.hpp"

namespace kvx10::gdv {
namespace {

// A movement that was started with checks counts as unchecked while a free configuration or
// AxisLimits is in use, so changing the configuration in mid-movement also changes whether the
// overrides are held against the axis limits.
bool checks_axis_limits(const AxisGenerator& generator) {
  return generator.checks_limits && generator.basis_configuration == MoveConfiguration::Basis;
}

// Tries the new factor on a checked running movement before storing it, so a refusal leaves both
// the old override and the movement as they were. Without a running basis move the value is just
// stored, and `launch` applies it to the next one through `refresh_overrides`.
DriveError set_v_override_f(GdvAxis& axis, std::uint16_t value) {
  AxisGenerator& generator = axis.generator;
  if (auto error = check_speed_override(value)) return error;
  if (generator.runs_basis_move() && checks_axis_limits(generator)) {
    // `planned` holds no override, so the new factor replaces the old one instead of multiplying
    // it: 12000 is the factor 1.2 and turns a planned speed of 100 units per cycle into 120,
    // whatever was set before.
    const ProfileLimits limits = generator.planned.overridden(OverrideSetting::factor_of(value), 1);
    if (auto error = check_speed_limits(axis, limits)) return error;
  }
  generator.speed_override.value = value;
  generator.refresh_overrides();
  return {};
}

DriveError set_a_override_f(GdvAxis& axis, std::uint16_t value) {
  AxisGenerator& generator = axis.generator;
  if (auto error = check_acceleration_override(value)) return error;
  // Needed by two checks, of which the one against the axis limits is for checked basis moves
  // alone. The software end matters because a lower override weakens the braking: 5000 halves the
  // planned deceleration, and the way to a standstill becomes about twice as long.
  const ProfileLimits limits = generator.planned.overridden(1, OverrideSetting::factor_of(value));
  if (generator.runs_basis_move() && checks_axis_limits(generator)) {
    if (auto error = check_acceleration_limits(axis, limits)) return error;
  }
  if (auto error = check_b_sw_end(axis, limits)) return error;
  generator.acceleration_override.value = value;
  generator.refresh_overrides();
  return {};
}

DriveError set_overrides(GdvAxis& axis, std::uint16_t speed, std::uint16_t acceleration) {
  if (auto error = set_v_override_f(axis, speed)) return error;
  return set_a_override_f(axis, acceleration);
}

// Changes a running basis move over to the rates of the new configuration, or refuses and changes
// nothing.
DriveError select_basis_configuration(GdvAxis& axis, MoveConfiguration configuration) {
  AxisGenerator& generator = axis.generator;
  if (generator.runs_basis_move()) {
    const ProfileLimits limits = limits_of(axis, configuration, rates_of(axis, configuration));
    // `checks_axis_limits` cannot answer this, since `basis_configuration` still names the old
    // configuration here; what counts is the one about to be used.
    const bool checked = generator.checks_limits && configuration == MoveConfiguration::Basis;
    if (auto error = check_move_para(axis, limits, checked)) return error;
    // The new limits carry no override; `refresh_overrides` then puts the present factors on them
    // and on the commanded speed, which itself stays the one given at the start.
    generator.planned = limits;
    generator.refresh_overrides();
  }
  generator.basis_configuration = configuration;
  return {};
}

void apply_automat_configuration(GdvAxis& axis) {
  if (axis.generator.automat.active()) set_move_para_cam(axis);
}

// The index is in bounds only because the row of `written_configuration` accepts nothing outside
// FirstFree to LastFree: 2 gives element 0, 4 gives element 2.
SpeedsAndRamps& written_rates(AxisGenerator& generator) {
  return generator.free_configurations[AxisGenerator::free_index(generator.written_configuration)];
}

// Free configurations are stored per cycle, unlike `basis` and `limits`, which stay in units/s.
// With a cycle of 1 ms, 2000 units/s is kept as 2 units per cycle.
template <float SpeedsAndRamps::*speed>
void configure_speed(GdvAxis& axis, float value) {
  written_rates(axis.generator).*speed = value * axis.cycle.seconds;
}

// Ramps take the square of the cycle time: at 1 ms, 500000 units/s² becomes 0.5 units per cycle².
template <float SpeedsAndRamps::*ramp>
void configure_ramp(GdvAxis& axis, float value) {
  written_rates(axis.generator).*ramp = value * axis.cycle.squared;
}

DriveError configure_trigger_stop(GdvAxis& axis, std::int32_t distance, std::uint8_t event) {
  axis.generator.trigger_stop.distance = distance;
  // Looked up only to have the event checked. The pointer is dropped, because
  // `TriggerStopState::edge` stays null until the trigger stop is armed and is set through
  // `watch_trigger_edge`.
  const EdgeRecord* edge = nullptr;
  if (auto error = set_trig_ts_ptr(axis.inputs, event, edge)) return error;
  axis.generator.trigger_stop.event = event;
  return {};
}

/// Ends that only brake the axis may move along with whatever it must keep clear of.
DriveError check_ends_movable(const AxisGenerator& generator) {
  return generator.spf.ends.mode == SoftwareEndMode::Braking ? DriveError{}
                                                             : check_stopped(generator);
}

template <float SpeedsAndRamps::*limit>
DriveError check_end_deceleration(const AxisGenerator& generator, float value) {
  return check_range_fl(value, epsilon, generator.limits.*limit);
}

// A written movement deceleration also overwrites the one for the software end on the same side,
// so a separate value for the end has to be written afterwards. Writing 300000 for the end and
// then 100000 for the movement leaves both at 100000.
template <float AxisGenerator::*end_deceleration>
void use_at_software_end(AxisGenerator& generator, float deceleration) {
  generator.*end_deceleration = deceleration;
}

DriveError check_in_position_time(const GdvAxis& axis, float time) {
  return check_range_fl(time, 0.0f, axis.cycle.seconds * static_cast<float>(max_integer));
}

DriveError check_stop_jolt_time(const AxisGenerator& generator, float time) {
  // Measured against the jolt time in force, so that one has to be written first: 0.02 s allows up
  // to 0.01 s here, and 0 allows nothing but 0.
  return check_range_fl(time, 0.0f, generator.spf.jolt_time * 0.5f);
}

// A new address discards the type chosen for the last one, so the type has to be written after the
// address.
void reset_test_type(AxisGenerator& generator) { generator.test.type = to_underlying(ParType::I4); }

DriveError check_test_type(ParType type) {
  return is_number(type) ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

// Stands in front of both writing and reading `InternalTestValue`, so the address held in `test`
// is not followed in either direction.
DriveError refuse_memory_access() { return ErrorCode::ParameterOutOfRange; }

using Row = ParRow<AxisGenerator>;
using Rates = SpeedsAndRamps;
// Steps of the member paths that the rows spell out: `spf, ends, &SoftwareEnds::positive` leads to
// `generator.spf.ends.positive`.
constexpr auto spf = &AxisGenerator::spf;
constexpr auto ends = &SpfRecord::ends;
constexpr auto limits = &AxisGenerator::limits;
constexpr auto basis = &AxisGenerator::basis;
constexpr auto trigger_stop = &AxisGenerator::trigger_stop;
constexpr auto test = &AxisGenerator::test;
constexpr std::uint32_t last_configuration = to_underlying(MoveConfiguration::LastFree);
constexpr std::uint32_t max_stop_event_us = 200'000;

/// A limit value, which stays as it is during a movement.
template <auto... Path>
constexpr Row limit(ParId id) {
  return Row::parameter<Path...>(id).not_cyclic().template guard<check_stopped>();
}

constexpr Row speed(Row row) { return row.check<check_speed_range>(); }
// The lower bound keeps 0 out, since the braking arithmetic divides by the deceleration.
constexpr Row ramp(Row row) { return row.range(epsilon, max_real); }

// The two decelerations for the software ends are plain parameters rather than `limit` rows, so
// they carry no standstill guard. The positive speed and the positive acceleration are the two
// limits whose change is passed on to the cam automat.
constexpr Row limit_rows[] = {
    speed(limit<limits, &Rates::positive_speed>(ParId::MaxPositiveSpeed)).then<limit_automat>(),
    speed(limit<limits, &Rates::negative_speed>(ParId::MaxNegativeSpeed)),
    ramp(limit<limits, &Rates::positive_acceleration>(ParId::MaxPositiveAcceleration))
        .then<limit_automat>(),
    ramp(limit<limits, &Rates::positive_deceleration>(ParId::MaxPositiveDeceleration)),
    ramp(limit<limits, &Rates::negative_acceleration>(ParId::MaxNegativeAcceleration)),
    ramp(limit<limits, &Rates::negative_deceleration>(ParId::MaxNegativeDeceleration)),
    limit<spf, &SpfRecord::jolt_time>(ParId::JoltTime)
        .check<check_jolt_time>()
        .then<restart_jolt_filter>(),
    limit<&AxisGenerator::stop_jolt_time>(ParId::StopJoltTime).check<check_stop_jolt_time>(),
    limit<&AxisGenerator::in_position_time>(ParId::InPositionWaitTime)
        .check<check_in_position_time>(),

    limit<spf, ends, &SoftwareEnds::positive>(ParId::PositiveSoftwareEnd)
        .guard<check_ends_movable>(),
    limit<spf, ends, &SoftwareEnds::negative>(ParId::NegativeSoftwareEnd)
        .guard<check_ends_movable>(),
    limit<spf, ends, &SoftwareEnds::mode>(ParId::SoftwareEndMode)
        .range(0u, to_underlying(SoftwareEndMode::IgnoredFollowing)),
    Row::parameter<&AxisGenerator::positive_end_deceleration>(
        ParId::PositiveSoftwareEndDeceleration)
        .check<check_end_deceleration<&Rates::positive_deceleration>>(),
    Row::parameter<&AxisGenerator::negative_end_deceleration>(
        ParId::NegativeSoftwareEndDeceleration)
        .check<check_end_deceleration<&Rates::negative_deceleration>>(),

    ramp(Row::parameter<&AxisGenerator::acceleration_stop_limit>(ParId::AccelerationStopLimit)),
    Row::parameter<&AxisGenerator::ignore_limit_switches>(ParId::IgnoreLimitSwitches)
        .controller_off_only()
        .range(0u, 1u),
    Row::parameter<&AxisGenerator::stop_event_minimum_us>(ParId::StopEventMinTime)
        .controller_off_only()
        .range(0u, max_stop_event_us),
};

// The rates here carry no guard against movement, yet a running movement does not follow them: its
// limits were copied to `planned` when it was launched. The overrides do act at once, as their
// writers call `refresh_overrides`.
constexpr Row movement_rows[] = {
    speed(Row::parameter<basis, &Rates::positive_speed>(ParId::PositiveSpeed)),
    speed(Row::parameter<basis, &Rates::negative_speed>(ParId::NegativeSpeed)),
    ramp(Row::parameter<basis, &Rates::positive_acceleration>(ParId::PositiveAcceleration)),
    ramp(Row::parameter<basis, &Rates::positive_deceleration>(ParId::PositiveDeceleration))
        .then<use_at_software_end<&AxisGenerator::positive_end_deceleration>>(),
    ramp(Row::parameter<basis, &Rates::negative_acceleration>(ParId::NegativeAcceleration)),
    ramp(Row::parameter<basis, &Rates::negative_deceleration>(ParId::NegativeDeceleration))
        .then<use_at_software_end<&AxisGenerator::negative_end_deceleration>>(),

    Row::list_command<set_overrides>(ParId::Override,
                                     {ParId::SpeedOverride, ParId::AccelerationOverride}),
    Row::parameter<&AxisGenerator::speed_override, &OverrideSetting::value>(ParId::SpeedOverride)
        .writer<set_v_override_f>(),
    Row::parameter<&AxisGenerator::acceleration_override, &OverrideSetting::value>(
        ParId::AccelerationOverride)
        .writer<set_a_override_f>(),

    Row::list_command<configure_trigger_stop>(
        ParId::TriggerStop, {ParId::TriggerStopDistance, ParId::TriggerStopEvent}),
    Row::input<&AxisGenerator::direct_position>(ParId::DirectPositionSource)
        .write_only()
        .not_cyclic()
        .guard<check_stopped>(),
};

// The index comes before the values: after `MoveConfigurationIndex` is set to 3, the speed and
// ramp commands fill `free_configurations[1]` until another index is written. Choosing a
// configuration for use is separate and also admits AxisLimits and Basis, which cannot be filled
// here.
constexpr Row configuration_rows[] = {
    Row::parameter<&AxisGenerator::basis_configuration>(ParId::MoveConfigurationInUse)
        .range(0u, last_configuration)
        .writer<select_basis_configuration>(),
    Row::parameter<&AxisGenerator::automat_configuration>(ParId::AutomatMoveConfiguration)
        .range(0u, last_configuration)
        .then<apply_automat_configuration>(),
    Row::parameter<&AxisGenerator::written_configuration>(ParId::MoveConfigurationIndex)
        .range(to_underlying(MoveConfiguration::FirstFree), last_configuration),

    speed(Row::command<configure_speed<&Rates::positive_speed>>(
        ParId::MoveConfigurationPositiveSpeed)),
    speed(Row::command<configure_speed<&Rates::negative_speed>>(
        ParId::MoveConfigurationNegativeSpeed)),
    ramp(Row::command<configure_ramp<&Rates::positive_acceleration>>(
        ParId::MoveConfigurationPositiveAcceleration)),
    ramp(Row::command<configure_ramp<&Rates::positive_deceleration>>(
        ParId::MoveConfigurationPositiveDeceleration)),
    ramp(Row::command<configure_ramp<&Rates::negative_acceleration>>(
        ParId::MoveConfigurationNegativeAcceleration)),
    ramp(Row::command<configure_ramp<&Rates::negative_deceleration>>(
        ParId::MoveConfigurationNegativeDeceleration)),
};

// `TriggerStopDistance` and `TriggerStopEvent` show what `configure_trigger_stop` has stored; they
// are written as elements of the `TriggerStop` list.
constexpr Row status_rows[] = {
    Row::reading<&AxisGenerator::movement_active>(ParId::MovementActive),
    Row::reading<&AxisGenerator::target_reached>(ParId::TargetReached),
    Row::reading<&AxisGenerator::automat_position>(ParId::AutomatSetPosition),
    Row::reading<spf, &SpfRecord::output_position, &IntFlo::fraction>(
        ParId::InputSetPositionFraction),
    Row::reading<spf, &SpfRecord::position>(ParId::ProfilePosition),
    Row::reading<spf, &SpfRecord::speed>(ParId::ProfileSpeed),
    Row::reading<trigger_stop, &TriggerStopState::mode>(ParId::MoveMode),
    Row::reading<trigger_stop, &TriggerStopState::distance>(ParId::TriggerStopDistance),
    Row::reading<trigger_stop, &TriggerStopState::event>(ParId::TriggerStopEvent),
    Row::reading<trigger_stop, &TriggerStopState::target_difference>(
        ParId::TriggerStopTargetDifference),
};

constexpr Row internal_test_rows[] = {
    Row::parameter<test, &InternalTestValues::address>(ParId::InternalTestAddress)
        .then<reset_test_type>(),
    Row::parameter<test, &InternalTestValues::unlock>(ParId::InternalTestUnlock),
    Row::parameter<test, &InternalTestValues::type>(ParId::InternalTestType)
        .check<check_test_type>(),
    Row::accepted(ParId::InternalTestValue)
        .guard<refuse_memory_access>()
        .read_first<refuse_memory_access>(),
};

}  // namespace

// `add_common_generator_parameters` enters the rows of the virtual axis along with those of the
// axis, so one call here covers both.
void add_generator_parameters(ParameterTable& table) {
  table.add<&GdvAxis::generator>(limit_rows);
  table.add<&GdvAxis::generator>(movement_rows);
  table.add<&GdvAxis::generator>(configuration_rows);
  table.add<&GdvAxis::generator>(status_rows);
  table.add<&GdvAxis::generator>(internal_test_rows);
  add_move_commands(table);
  add_common_generator_parameters(table);
}

}  // namespace kvx10::gdv
