// Setups, torque mode and the brake test: each has its command and its status, and no effect on the
// motor. A test sets the other bits of the status words, and they stay as it sets them.

#include "axis.hpp"
#include "drive/parameters/extras.hpp"

namespace kvx10::host {
namespace {

using enum ParId;

enum class SetupOrder : std::uint16_t { Start = 260, Stop = 261 };
constexpr std::uint32_t setup_running = 0x1;

enum class TorqueOrder : std::uint16_t { On = 258, Off = 259 };
constexpr std::uint32_t torque_active_and_reached = 0x3;

constexpr std::uint16_t start_brake_test = 1;
constexpr std::uint32_t brake_test_running = 0x8;
constexpr std::uint32_t brake_bits_of_kernel = 0x7;

void command_setup(Functions& functions, SetupOrder order) {
  functions.setup_state = order == SetupOrder::Start ? setup_running : 0;
}

/// An event start writes its target position here, whatever that is.
DriveError command_torque(gdv::GdvAxis& axis, Functions& functions, TorqueOrder order) {
  gdv::Generator& generator = axis.generator;
  const bool by_event =
      generator.event_start.command == TorqueCommand && generator.event_start_status != 0;
  if (order == TorqueOrder::Off) {
    functions.torque_status &= ~torque_active_and_reached;
  } else if (order == TorqueOrder::On || by_event) {
    functions.torque_status |= torque_active_and_reached;
    generator.event_start_status = 0;
  } else {
    return ErrorCode::ParameterOutOfRange;
  }
  return {};
}

DriveError choose_event_command(gdv::GdvAxis& axis, const gdv::ParWrite& write, ParId command) {
  if (command != TorqueCommand) return pass_to_kernel(axis, write);
  axis.generator.event_start.command = command;
  axis.generator.event_start.command_takes_speed = false;
  return {};
}

DriveError command_brake(gdv::GdvAxis& axis, Functions& functions, const gdv::ParWrite& write,
                         std::uint16_t command) {
  if (command != start_brake_test) return pass_to_kernel(axis, write);
  std::uint32_t duration = 0;
  if (const DriveError error = read_parameter(axis, BrakeTestDuration, duration)) return error;
  const float cycles = gdv::from_word<float>(duration) * axis.cycle.inverse;
  functions.brake_test_cycles = std::max(1U, round_saturate<std::uint32_t>(cycles));
  functions.brake_status |= brake_test_running;
  return {};
}

using Row = gdv::ParRow<Functions>;
constexpr Row rows[] = {
    Row::command<command_setup>(SetupCommand).one_of<SetupOrder::Start, SetupOrder::Stop>(),
    Row::reading<&Functions::setup_state>(SetupState),
    Row::command<command_torque>(TorqueCommand),
    Row::reading<&Functions::torque_status>(TorqueStatus),
    Row::command<choose_event_command>(EventStartCommand),
    Row::command<command_brake>(BrakeCommand),
    Row::reading<&Functions::brake_status>(BrakeStatus),
    Row::reading<&Functions::motor_speed>(SpeedControllerActualSpeed),
};

}  // namespace

void add_function_parameters(gdv::ParameterTable& table) {
  table.add<extras_of, &Extras::functions>(rows);
}

void run_functions(const gdv::GdvAxis& axis, Functions& functions) {
  functions.motor_speed =
      axis.loop.actual_speed * axis.position_encoder().scaling.signed_revolutions_per_unit;

  if (axis.controller.state != gdv::ControllerState::On) {
    functions.torque_status &= ~torque_active_and_reached;
  }

  functions.brake_status = (functions.brake_status & ~brake_bits_of_kernel) | axis.brake.status;
  if (functions.brake_test_cycles != 0 && --functions.brake_test_cycles == 0) {
    functions.brake_status &= ~brake_test_running;
  }
}

}  // namespace kvx10::host
