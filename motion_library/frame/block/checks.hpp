// What blocks make sure of before they start and while they run.
#pragma once

#include <cstdint>

#include <kvx10/flags.hpp>

#include "frame/block/step.hpp"
#include "frame/library.hpp"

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

/// The checks, and what only the block knows for some of them.
struct CheckSingleRecord {
  Checks checks;
  bool axis_changed = false;
  bool inputs_changed = false;  ///< Among those that must stay as they are while it is enabled.
  std::uint8_t send_index = 0;
};

[[nodiscard]] Obstacle CheckFunctSingle(const McObj& axis, const CheckSingleRecord& record);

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

[[nodiscard]] Obstacle CheckFunctMulti(const McObj& master, const McObj& slave,
                                       const CheckMultiRecord& record);

}  // namespace kvx10::mc
