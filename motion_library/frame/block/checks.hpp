// What blocks make sure of before they start and while they run.
#pragma once

#include <cstdint>

#include <kvx10/flags.hpp>

#include "frame/block/ownership.hpp"
#include "frame/block/step.hpp"
#include "frame/library.hpp"
#include "frame/network/master_send.hpp"

namespace kvx10::mc {

/// Why a block cannot work on `app`, or `ErrorCode::None`; then `library.find(app)` is not null.
/// The axis that the block has `stored` before is spared the checks of its drive channel.
[[nodiscard]] ErrorCode axisValid(const Library& library, const KVX10AXIS_typ* app,
                                  const KVX10AXIS_typ* stored = nullptr);

/// Whether the master's values can reach the slave: those on CAN stay on their network.
[[nodiscard]] bool axesLinkable(const McObj& master, const McObj& slave);

/// Waits while the frame initialises the axis, and fails when that has failed.
[[nodiscard]] inline Obstacle initDone(const McObj& axis) {
  if (axis.init.failed()) return fail(static_cast<ErrorCode>(axis.init.state));
  return axis.init.done ? Obstacle{} : stay();
}

/// False for an axis that has been running and has lost its drive. Null passes.
[[nodiscard]] inline bool checkNWStatus(const McObj* axis) {
  return axis == nullptr || axis->network_up() || axis->state == McAxisState::Uninitialised;
}

/// The conditions, in the order in which they are checked.
enum class Check : std::uint16_t {
  AxisUnchanged = 1 << 0,
  Initialised = 1 << 1,
  ControllerOn = 1 << 2,  ///< A virtual axis passes.
  Homed = 1 << 3,         ///< So does a virtual axis, and one that ignores its software ends.
  SwitchedOff = 1 << 4,   ///< The state is `Disabled`, or `StandStill` on a virtual axis.
  RealAxis = 1 << 5,
  ControllerOff = 1 << 6,
  NotMoving = 1 << 7,
  NotHoming = 1 << 8,
  InputsUnchanged = 1 << 9,
  StillSending = 1 << 10,  ///< The drive has not switched the send channel off.
};
using Checks = Flags<Check>;
constexpr Checks operator|(Check a, Check b) { return {a, b}; }

/// What it takes to start a movement.
inline constexpr Checks ready_to_move{Check::Initialised, Check::ControllerOn, Check::Homed};

// What the checks below consist of. They are inline, so that where a block names its checks as a
// constant only those run.
namespace checking {

[[nodiscard]] inline bool counts_as_homed(const McObj& axis) {
  return axis.app->homing.homed == 1 || axis.parameters.software_end_mode != 0;
}

[[nodiscard]] inline ErrorCode readiness_error(const McObj& axis, Checks checks) {
  if (axis.is_virtual()) return ErrorCode::None;
  if (checks.has(Check::ControllerOn) && !axis.controller_on()) return ErrorCode::ControllerOff;
  if (checks.has(Check::Homed) && !counts_as_homed(axis)) return ErrorCode::AxisNotHomed;
  return ErrorCode::None;
}

[[nodiscard]] inline ErrorCode state_error(const McObj& axis, Checks checks) {
  using enum ErrorCode;
  if (checks.has(Check::SwitchedOff) && axis.state > off_state(axis)) return NotInThisState;
  if (checks.has(Check::RealAxis) && axis.is_virtual()) return NotForThisAxisType;
  if (checks.has(Check::ControllerOff) && axis.controller_on()) return NotInThisState;
  if (checks.has(Check::NotMoving) && axis.is_moving()) return NotInThisState;
  if (!checks.has(Check::NotHoming)) return None;
  return axis.app->movement.state == MovementState::Homing ? NotInThisState : None;
}

[[nodiscard]] inline Obstacle check_sending(const McObj& axis, std::uint8_t index) {
  if (index < send_channel_count && axis.channel->sends(index)) return {};
  return fail(ErrorCode::CyclicPositionTransferAborted);
}

}  // namespace checking

/// The checks, and what only the block knows for some of them.
struct CheckSingleRecord {
  Checks checks;
  bool axis_changed = false;
  bool inputs_changed = false;  ///< Among those that must stay as they are while it is enabled.
  std::uint8_t send_index = 0;
};

[[nodiscard]] inline Obstacle CheckFunctSingle(const McObj& axis, const CheckSingleRecord& record) {
  using namespace checking;
  const Checks checks = record.checks;
  if (checks.has(Check::AxisUnchanged) && record.axis_changed) return fail(ErrorCode::AxisChanged);
  if (checks.has(Check::Initialised)) {
    if (const auto obstacle = initDone(axis)) return obstacle;
  }
  if (const auto obstacle = fail_on(readiness_error(axis, checks))) return obstacle;
  if (const auto obstacle = fail_on(state_error(axis, checks))) return obstacle;
  if (checks.has(Check::InputsUnchanged) && record.inputs_changed) {
    return fail(ErrorCode::InputChangedWhileEnabled);
  }
  return checks.has(Check::StillSending) ? check_sending(axis, record.send_index) : std::nullopt;
}

/// For checks that concern the axis alone.
[[nodiscard]] inline Obstacle check(const McObj& axis, Checks checks) {
  return CheckFunctSingle(axis, {.checks = checks});
}

/// The same for a block that couples two axes. `Check::AxisUnchanged` and `Check::Initialised`
/// concern both, `Check::StillSending` the master, and the others the slave.
struct CheckMultiRecord {
  Checks checks;
  bool master_par_id_changed = false;
  const KVX10AXIS_typ* master_input = nullptr;  ///< Null when the slave stands in as the master.
  const KVX10AXIS_typ* slave_input = nullptr;
  std::uint8_t send_index = 0;
};

/// Inlined wherever it is called, as a running coupling calls it in every cycle with the few checks
/// of its kind.
[[nodiscard, gnu::always_inline]] inline Obstacle CheckFunctMulti(const McObj& master,
                                                                  const McObj& slave,
                                                                  const CheckMultiRecord& record) {
  using namespace checking;
  const Checks checks = record.checks;
  if (checks.has(Check::AxisUnchanged)) {
    if (record.master_par_id_changed) return fail(ErrorCode::MasterParIdChanged);
    const KVX10AXIS_typ* given = record.master_input != nullptr ? record.master_input : slave.app;
    if (given != master.app || record.slave_input != slave.app) return fail(ErrorCode::AxisChanged);
  }
  if (checks.has(Check::Initialised)) {
    if (const auto obstacle = initDone(master)) return obstacle;
    if (const auto obstacle = initDone(slave)) return obstacle;
  }
  if (const auto obstacle = fail_on(readiness_error(slave, checks))) return obstacle;
  if (const auto obstacle = fail_on(state_error(slave, checks))) return obstacle;
  if (!checks.has(Check::StillSending) || on_same_channel(master, slave)) return {};
  return check_sending(master, record.send_index);
}

}  // namespace kvx10::mc
