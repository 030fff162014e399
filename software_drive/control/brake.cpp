#include "control/brake.hpp"

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

enum class BrakeCommand : std::uint16_t { Engage = 258, Release = 259 };

constexpr std::uint32_t release_commanded_bit = 0x1;
constexpr std::uint32_t released_bit = 0x4;
constexpr std::uint32_t max_mode_word = 127;

/// Counts one cycle of a delay, unless it is over.
bool delay_is_over(std::int32_t& cycles, float delay, const CycleTime& cycle) {
  if (static_cast<float>(cycles) * cycle.seconds >= delay) return true;
  ++cycles;
  return false;
}

void brake_task(GdvAxis& axis, Brake& brake) {
  const bool release = brake.release_commanded;
  (release ? brake.engage_cycles : brake.release_cycles) = 0;
  if (release ? delay_is_over(brake.release_cycles, brake.release_delay, axis.cycle)
              : delay_is_over(brake.engage_cycles, brake.engaging_delay, axis.cycle)) {
    brake.released = release;
    axis.status.general.set(GeneralBit::BrakeEngaged, !release);
  }
  brake.status = (release ? release_commanded_bit : 0) | (brake.released ? released_bit : 0);
}

DriveError brak_wr_cmd_brake(GdvAxis& axis, Brake& brake, BrakeCommand command) {
  const bool any_time =
      is_one_of(brake.mode, BrakeMode::ManualAnyTime, BrakeMode::AutomaticManualAnyTime);
  if (!any_time && axis.controller.reports_on() && axis.controller.state == ControllerState::On) {
    return ErrorCode::ManualBrakeNotPermitted;
  }
  brake.release_commanded = command == BrakeCommand::Release;
  axis.cyclic.enter_cycsysfct<brake_task>(brake.element, brake);
  return {};
}

DriveError brak_wr_brake_mode(GdvAxis& axis, Brake& brake, BrakeMode mode) {
  if (mode < BrakeMode::Manual || mode > BrakeMode::AutomaticManualAnyTime) {
    return ErrorCode::ParameterOutOfRange;
  }
  if (mode != BrakeMode::Manual && axis.stop.error_ramp == StopRamp::PowerOff) {
    return ErrorCode::BrakeModeConflictsWithErrorRamp;
  }
  if (!axis.controller.is_off()) return ErrorCode::NotWritableWhileControllerOn;
  if (mode != BrakeMode::Manual) axis.cyclic.enter_cycsysfct<brake_task>(brake.element, brake);
  brake.mode = mode;
  return {};
}

using Row = ParRow<Brake>;
constexpr Row rows[] = {
    Row::command<brak_wr_cmd_brake>(ParId::BrakeCommand)
        .one_of<BrakeCommand::Engage, BrakeCommand::Release>(),
    Row::parameter<&Brake::mode>(ParId::BrakeMode)
        .range(0U, max_mode_word)
        .writer<brak_wr_brake_mode>(),
    Row::parameter<&Brake::engaging_delay>(ParId::BrakeEngagingDelay).range(0.0f, 1.0f),
    Row::parameter<&Brake::release_delay>(ParId::BrakeReleaseDelay).range(0.0f, 1.0f),
    Row::reading<&Brake::status>(ParId::BrakeStatus),
};

}  // namespace

void add_brake_parameters(ParameterTable& table) { table.add<&GdvAxis::brake>(rows); }

}  // namespace kvx10::gdv
