// The stop commands and their configuration.

#include "axis.hpp"
#include "control/stop.hpp"

namespace kvx10::gdv {
namespace {

// Binds the stop commands and settings to their parameter IDs and turns each command into a call
// that starts a stop. The table rows hold the limits and checks, so the handlers rely on them for
// valid values. One of the four stop configurations is visible at a time: writing the index copies
// it into `shown`, and writing a field of `shown` copies the whole of it back.
constexpr std::uint32_t last_configuration = std::tuple_size_v<decltype(Stop::configurations)> - 1;
constexpr float max_minimum_time = 30;

/// What the drive does on being told that a command could not be carried out.
enum class ErrorResponse : std::uint16_t { Warn, Report, Stop, StopAndSwitchOff, RampOutput };

// Indexes the array without a check of its own: the row's `at_most` keeps the index within 0 to 3.
void stop_as_configured(GdvAxis& axis, Stop& stop, std::uint32_t index) {
  stop.commanded_index = index;
  const StopConfiguration& configuration = stop.configurations[index];
  init_emergency_stop(axis, configuration.ramp, configuration.after, StopCause::Command);
}

void lreg_cmd_quickstop(GdvAxis& axis) {
  init_emergency_stop(axis, StopRamp::Limit, AfterStop::SwitchOff, StopCause::Command);
}

/// The axis stops even when the answer is a warning.
DriveError stop_with_deceleration(GdvAxis& axis, float deceleration) {
  const DriveError limited =
      limit_wrn_range_fl(deceleration, epsilon, axis.generator.limits.positive_deceleration);
  float per_cycle = deceleration * axis.cycle.squared;
  const DriveError increased = check_increase_b_sw_end(axis, per_cycle);
  // A running set-value ramp reads this field in every cycle, so it is left alone then. Otherwise
  // it must be stored before the stop starts, because the ramp `Given` picks its deceleration up
  // from here.
  if (axis.controller.state != ControllerState::Stopping) {
    axis.stop.set_value.deceleration = per_cycle;
    init_emergency_stop(axis, StopRamp::Given, AfterStop::StayOn, StopCause::Command);
  }
  return increased ? increased : limited;
}

// These stops keep the default cause, a drive event, and so show in the status, unlike the
// commands above. `Warn` and `Report` leave the motion alone and only make an entry.
void respond_to_error(GdvAxis& axis, ErrorResponse response) {
  if (response == ErrorResponse::Stop) {
    init_emergency_stop(axis, StopRamp::Limit, AfterStop::StayOn);
  } else if (response == ErrorResponse::StopAndSwitchOff) {
    init_emergency_stop(axis, StopRamp::Limit, AfterStop::SwitchOff);
  } else if (response == ErrorResponse::RampOutput) {
    init_emergency_ramp(axis, StopRamp::Limit);
  }
  const bool warns = response == ErrorResponse::Warn;
  axis.errors.enter(
      {warns ? ErrorCode::WarningByCommand : ErrorCode::ErrorByCommand, to_word(response)});
}

/// A brake must not fall onto a motor that is coasting.
DriveError check_error_ramp(const GdvAxis& axis, StopRamp ramp) {
  if (ramp == StopRamp::Limit) return {};
  if (ramp != StopRamp::PowerOff) return ErrorCode::ParameterOutOfRange;
  if (axis.brake.mode != BrakeMode::Manual) return ErrorCode::BrakeModeConflictsWithErrorRamp;
  return {};
}

void show_configuration(Stop& stop) { stop.shown = stop.configurations[stop.shown_index]; }
// With index 2, a write of ramp 10 changes `shown.ramp` and then overwrites entry 2 with all of
// `shown`, so `shown` must already hold that entry.
void keep_configuration(Stop& stop) { stop.configurations[stop.shown_index] = stop.shown; }

using enum StopRamp;
using Row = ParRow<Stop>;
// `Given` is no choice for a configuration: it would brake with whatever deceleration the last
// stop left in the record.
constexpr Row rows[] = {
    Row::list_command<stop_as_configured>(ParId::Stop, {ParId::StopIndex})
        .at_most<last_configuration>(),
    Row::command<lreg_cmd_quickstop>(ParId::Quickstop),
    Row::command<stop_with_deceleration>(ParId::StopWithDeceleration),
    Row::command<respond_to_error>(ParId::TriggerError)
        .at_most<to_underlying(ErrorResponse::RampOutput)>(),

    Row::reading<&Stop::commanded_index>(ParId::StopIndex),
    Row::parameter<&Stop::shown_index>(ParId::StopConfigurationIndex)
        .at_most<last_configuration>()
        .then<show_configuration>(),
    Row::parameter<&Stop::shown, &StopConfiguration::ramp>(ParId::StopRamp)
        .controller_off_only()
        .one_of<Basis, BasisJoltLimited, Limit, LimitJoltLimited>()
        .then<keep_configuration>(),
    Row::parameter<&Stop::shown, &StopConfiguration::after>(ParId::StopControllerState)
        .controller_off_only()
        .one_of<AfterStop::SwitchOff, AfterStop::StayOn>()
        .then<keep_configuration>(),
    Row::parameter<&Stop::error_ramp>(ParId::DriveErrorRamp)
        .controller_off_only()
        .check<check_error_ramp>(),
    Row::parameter<&Stop::quickstop_ramp>(ParId::QuickstopRamp)
        .controller_off_only()
        .one_of<Limit>(),
    Row::parameter<&Stop::minimum_time>(ParId::MinControllerTimeAfterStop)
        .range(0.0f, max_minimum_time),
};

}  // namespace

void add_stop_parameters(ParameterTable& table) { table.add<&GdvAxis::stop>(rows); }

}  // namespace kvx10::gdv
