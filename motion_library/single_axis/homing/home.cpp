// MC_Home. It takes one of three roads:
//
//   a procedure of the drive   Start, AwaitProcedure and, with a record to rebuild, …Encoder
//   restoring from the record  …Encoder unless the axis has none, StartRestore, AwaitRestore
//   an offset in the period    SendOffset, AwaitOffset

#include <kvx10/mc/home.hpp>

#include "frame/block.hpp"
#include "frame/position/endless.hpp"
#include "single_axis/homing/endless_record.hpp"
#include "single_axis/movement/target.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_Home_typ;

// The block keeps the number in fb.State, and pass() turns it back into a State. RequestEncoder
// and AwaitEncoder serve two roads, which await_encoder() tells apart by the homing mode.
enum class State : std::uint8_t {
  Idle = 0,
  AwaitInit = 1,
  ChooseRoad = 2,
  Start = 3,
  AwaitProcedure = 4,
  RequestEncoder = 5,
  AwaitEncoder = 6,
  StartRestore = 7,
  AwaitRestore = 8,
  SendOffset = 9,
  AwaitOffset = 10,
  Ended = 11,
};

constexpr BlockKind<ListLock> kind{
    .id = FbId::Home, .finished = State::Ended, .passes = 2, .edge_ends_error = true};

/// The drive's own homing modes.
enum class DriveMode : std::uint8_t {
  Direct = 0,
  ReferenceSwitch = 1,
  SwitchGate = 2,
  EndSwitch = 4,
  Absolute = 5,
  DrivePulse = 7,
  DriveBlock = 9,
  Block = 10,
  AbsoluteCorrected = 133,
  DrivePulseCorrected = 135,
};

/// What a `HomingMode` puts into the axis structure. What it leaves unset stays as it is.
struct ModeRow {
  // Optional, because Direct is 0 and could not be told from "leave as it is" otherwise.
  std::optional<DriveMode> drive_mode;
  std::optional<bool> reference_pulse;
  bool within_period = false;  ///< `Position` must not exceed the period.
};

// Indexed by the value of HomingMode, so the rows must keep the order of that enumeration.
constexpr ModeRow modes[] = {
    /* Default             */ {},
    /* Direct              */ {DriveMode::Direct, false, true},
    /* SwitchGate          */ {DriveMode::SwitchGate, false, true},
    /* EndSwitch           */ {DriveMode::EndSwitch, false, true},
    /* Absolute            */ {DriveMode::Absolute, false, false},
    /* ReferencePulse      */ {DriveMode::Direct, true, true},
    /* AbsoluteCorrected   */ {DriveMode::AbsoluteCorrected, false, false},
    /* PeriodOffset        */ {.within_period = true},
    /* ReferenceSwitch     */ {DriveMode::ReferenceSwitch, false, true},
    /* DrivePulse          */ {DriveMode::DrivePulse, true, false},
    /* DrivePulseCorrected */ {DriveMode::DrivePulseCorrected, true, false},
    /* Restore             */ {},
    /* AxisStructure       */ {},
    /* DriveBlock          */ {DriveMode::DriveBlock, std::nullopt, true},
    /* Block               */ {DriveMode::Block, std::nullopt, true},
};
// Catches a missing or surplus row, but not two rows that have changed places.
static_assert(std::size(modes) == to_underlying(HomingMode::Block) + 1);

// With the controller off, check_mode() lets a real axis start in these modes only.
constexpr bool works_without_controller(DriveMode mode) {
  using enum DriveMode;
  return is_one_of(mode, Direct, Absolute, DrivePulse, AbsoluteCorrected, DrivePulseCorrected);
}

// Both parts must match. If this instance holds number 7 and another MC_Home claims the axis, the
// number becomes 8 and this one finds itself aborted in pass().
bool owns_axis(const Instance& fb, const McObj& axis) {
  return axis.owner == Command{kind.id, fb.CommandNumber};
}

// Called under the axis's lock. It may be called again by the instance that already owns the axis:
// the number rises, and fb.CommandNumber follows it.
void claim(Instance& fb, McObj& axis) {
  axis.set_state(McAxisState::Homing);
  axis.owner.fb = kind.id;
  fb.CommandNumber = ++axis.owner.number;
}

void give_axis_back(Instance& fb, McObj& axis) {
  axis.owner = {};
  fb.CommandNumber = 0;
}

/// Called under the axis's lock. An ErrorStop that has come meanwhile stays, and fails the homing.
Step complete(Instance& fb, McObj& axis) {
  // An ErrorStop must not be overwritten by the resting state. The axis is given back in either
  // case, but homing_completed is set only on success.
  const bool in_error = axis.state == McAxisState::ErrorStop;
  if (!in_error) axis.set_state(resting_state(axis));
  give_axis_back(fb, axis);
  if (in_error) return fail(ErrorCode::HomingFailed);
  axis.homing_completed = true;
  return done();
}

// A stop is another command taking over and counts as an abort, while an ErrorStop makes the
// homing itself fail.
Obstacle stop_or_error(const McObj& axis) {
  if (axis.state == McAxisState::Stopping) return aborted();
  if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::HomingFailed);
  return std::nullopt;
}

// Choosing the road
// --------------------------------------------------------------------------------

Step begin(Instance& fb, const McObj& axis) {
  // Relies on the order of McAxisState: every state that comes after StandStill refuses the
  // homing.
  if (axis.state > McAxisState::StandStill) return fail(ErrorCode::MovementNotAllowed);
  // Both inputs are taken once here, so a change at the block during the homing has no effect on
  // it.
  fb.HomingModeValue = fb.HomingMode;
  fb.PositionValue = fb.Position;
  return go_to(State::AwaitInit);
}

// For the modes where this is false, a `Position` that cannot be converted is no error, and
// await_init() goes on with 0. PeriodOffset needs the position only if the axis has a period.
bool uses_position(HomingMode mode, const McObj& axis) {
  if (mode == HomingMode::PeriodOffset) return axis.modulo.period != 0;
  return !is_one_of(mode, HomingMode::Restore, HomingMode::AxisStructure);
}

Step await_init(Instance& fb, const McObj& axis) {
  if (const auto obstacle = initDone(axis)) return obstacle->untraced();
  const auto position = axis.modulo.to_position(fb.PositionValue);
  if (!position && uses_position(fb.HomingModeValue, axis)) return fail(ErrorCode::InvalidInput);
  fb.DrivePosition = position.value_or(0);
  return go_to(State::ChooseRoad);
}

void apply_mode(HomingMode mode, McObj& axis) {
  HomingGroup& homing = axis.app->homing;
  if (mode == HomingMode::Default) {
    // The saved settings undo what an earlier homing with another mode has put here. The table row
    // of Default is empty, so nothing below overwrites them.
    homing.mode = axis.saved_homing_mode;
    homing.options.reference_pulse = axis.saved_reference_pulse;
  }
  const ModeRow& row = modes[to_underlying(mode)];
  if (row.drive_mode) homing.mode = to_underlying(*row.drive_mode);
  if (row.reference_pulse) homing.options.reference_pulse = *row.reference_pulse;
}

Step begin_restore(Instance& fb, McObj& axis) {
  // The record is validated only if there is one. Either failure ends the restore before the axis
  // is claimed.
  if (axis.endless.record == nullptr || !validate_endless_position(axis)) {
    return fail(ErrorCode::PermanentMemoryInvalid);
  }
  if (has_encoder(axis)) return go_to(State::RequestEncoder);
  const McObjLock lock{axis};
  if (!lock) return retry();
  // pass() demands ownership in StartRestore, so it must be claimed here. With an encoder,
  // request_encoder() makes the claim instead.
  claim(fb, axis);
  return go_to(State::StartRestore);
}

Step choose_road(Instance& fb, McObj& axis) {
  if (const auto obstacle = stop_or_error(axis)) return *obstacle;
  const HomingMode mode = fb.HomingModeValue;
  // The mode comes from the caller and is used as an index in apply_mode() and below, so it must
  // be checked before either. There are 15 rows, so 14 is the last valid value.
  if (to_underlying(mode) >= std::size(modes)) return fail(ErrorCode::InvalidInput);
  apply_mode(mode, axis);
  const std::int32_t period = axis.modulo.period;
  // A position equal to the period still passes: with 3600, a `Position` of 3600 is accepted and
  // 3601 is refused. Without a period there is nothing to exceed.
  if (modes[to_underlying(mode)].within_period && period != 0 &&
      fb.PositionValue > static_cast<float>(period)) {
    return fail(ErrorCode::TargetOutsidePeriod);
  }
  if (mode == HomingMode::Restore) return begin_restore(fb, axis);
  return go_to(mode == HomingMode::PeriodOffset ? State::SendOffset : State::Start);
}

// A procedure of the drive
// -------------------------------------------------------------------------

ErrorCode check_mode(HomingMode mode, const McObj& axis) {
  using enum HomingMode;
  // A virtual axis is judged by the block's mode alone. Restore never comes this way, as
  // choose_road() has already sent it to begin_restore().
  if (axis.is_virtual()) {
    return is_one_of(mode, Default, Direct, AxisStructure) ? ErrorCode::None
                                                           : ErrorCode::InvalidInput;
  }
  // Judged by the mode in the axis structure, where apply_mode() has put it. So Default and
  // AxisStructure are judged by what is set there.
  return axis.controller_on() || works_without_controller(DriveMode{axis.app->homing.mode})
             ? ErrorCode::None
             : ErrorCode::ControllerOff;
}

Step start(Instance& fb, McObj& axis) {
  if (const auto obstacle = stop_or_error(axis)) return *obstacle;
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  if (const auto obstacle = fail_on(check_mode(fb.HomingModeValue, axis))) return *obstacle;

  const McObjLock lock{axis};
  if (!lock) return retry();
  // AxisStructure homes with the group as the caller has filled it in, so its position is not
  // overwritten and another action is sent.
  const bool sends_group = fb.HomingModeValue == HomingMode::AxisStructure;
  if (!sends_group) axis.app->homing.position = fb.DrivePosition;
  const NcAction action = sends_group ? actions::init_and_start_homing : actions::start_homing;
  if (!send_action(axis, action, kind.id)) return retry();
  // Claimed only once the action is accepted. If sending fails, the retry finds the axis in its
  // former state and with its former owner.
  claim(fb, axis);
  return next_call(State::AwaitProcedure);
}

// Without a record there is nothing to bring up to date. A virtual axis has no encoder data to
// fetch, so its position is stored directly.
Step after_procedure(Instance& fb, McObj& axis) {
  if (axis.endless.record == nullptr) return complete(fb, axis);
  if (!axis.is_virtual()) return go_to(State::RequestEncoder);
  store_position(axis);
  return complete(fb, axis);
}

/// Serves a restore too, which ends with a procedure of the drive.
Step await_homed(Instance& fb, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  const bool homed = axis.app->homing.homed != 0;
  // An error message alone does not end the wait while the axis still moves. If the axis is homed,
  // that counts first, though complete() still fails on an ErrorStop.
  const bool gave_up = axis.state == McAxisState::ErrorStop ||
                       (axis.app->message.error_count != 0 && !axis.is_moving());
  if (!homed && !gave_up) return stay();

  const McObjLock lock{axis};
  if (!lock) return retry();
  if (!homed) {
    // Set before the axis is given back. As the axis is then no longer in Homing, leave_homing()
    // has nothing left to do after this failure.
    axis.set_state(McAxisState::ErrorStop);
    give_axis_back(fb, axis);
    return fail(ErrorCode::HomingFailed);
  }
  InitCommandedOffsetAndPosition(axis);
  // The state tells the two roads apart: a procedure still has its record to rebuild, while a
  // restore only ties the record to the new position.
  if (is_in(fb, State::AwaitProcedure)) return after_procedure(fb, axis);
  anchor_restored_record(axis);
  return complete(fb, axis);
}

// The endless-position record
// ----------------------------------------------------------------------

Step request_encoder(Instance& fb, McObj& axis) {
  constexpr std::uint8_t position_encoder = 0;
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  if (const auto obstacle = stop_or_error(axis)) return *obstacle;
  const McObjLock lock{axis};
  // Without the lock the request is not even tried. Both cases come back to this state.
  if (!lock ||
      !request_encoder_data(axis, fb.ListKey, position_encoder, axis.endless.encoder, kind.id)) {
    return retry();
  }
  // For a restore this is the first claim, whereas after a procedure the block renews the one it
  // holds.
  claim(fb, axis);
  return next_call(State::AwaitEncoder);
}

/// Under the axis's lock from the poll on, so that the end of the transfer waits for it.
Step await_encoder(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  const Transfer result = poll_data_block(axis, fb.ListKey);
  if (result == Transfer::Running) return stay();
  if (result != Transfer::Done) return fail(ErrorCode::DriveError);
  // Both roads need the range: restore_offset() and rebuild_record() read it from the axis.
  if (!derive_encoder_range(axis)) return fail(ErrorCode::HomingFailed);
  if (fb.HomingModeValue == HomingMode::Restore) return go_to(State::StartRestore);
  rebuild_record(axis);
  return complete(fb, axis);
}

Step start_restore(const Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  HomingGroup& homing = axis.app->homing;
  homing.mode = to_underlying(has_encoder(axis) ? DriveMode::Absolute : DriveMode::Direct);
  // In Absolute mode the drive is given an offset to its encoder, in Direct mode the position
  // itself.
  homing.position = has_encoder(axis) ? restore_offset(axis) : axis.endless.record->a.position;
  return send_action(axis, actions::start_homing, kind.id) ? next_call(State::AwaitRestore)
                                                           : retry();
}

// An offset in the period
// --------------------------------------------------------------------------

Step send_offset(Instance& fb, McObj& axis) {
  McModulo& modulo = axis.modulo;
  // Must come before the list is filled, which sends the base that results from it. This road
  // neither claims the axis nor puts it into Homing.
  if (modulo.period != 0) ModuloSetOffset(modulo, axis.app->monitor.position, fb.DrivePosition);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(AxisPar::PeriodOffset, modulo.period != 0 ? modulo.actual.base : 0);
  return list.send(kind.id) ? next_call(State::AwaitOffset) : retry();
}

Step pass(Instance& fb, McObj& axis) {
  using enum State;
  const State state{fb.State};
  // RequestEncoder is left out because a restore with an encoder gets there before its first
  // claim. The test comes before that for a new edge, so a block that has lost the axis reports
  // the abort first.
  if (is_one_of(state, AwaitProcedure, AwaitEncoder, StartRestore, AwaitRestore) &&
      !owns_axis(fb, axis)) {
    return aborted();
  }
  // In the remaining states a new edge is not acted on here, so a running transfer of encoder data
  // or of the offset is not cut short.
  if (is_one_of(state, AwaitInit, Start, AwaitProcedure, StartRestore, AwaitRestore) &&
      is_new_edge(fb)) {
    return restart();
  }
  switch (state) {
    case Idle: return begin(fb, axis);
    case AwaitInit: return await_init(fb, axis);
    case ChooseRoad: return choose_road(fb, axis);
    case Start: return start(fb, axis);
    case AwaitProcedure:
    case AwaitRestore: return await_homed(fb, axis);
    case RequestEncoder: return request_encoder(fb, axis);
    case AwaitEncoder: return await_encoder(fb, axis);
    case StartRestore: return start_restore(fb, axis);
    case SendOffset: return send_offset(fb, axis);
    case AwaitOffset: return await_list(axis, fb.ListKey, done(), fail(ErrorCode::DriveError));
    default: return idle();
  }
}

/// After an error of its own the block takes the axis out of Homing. False while it cannot yet.
bool leave_homing(const Instance& fb) {
  // True at once if there is no axis, if it has left Homing or if another command owns it: the
  // state is then not this block's to change.
  McObj* axis = stored_axis(fb);
  if (axis == nullptr || axis->state != McAxisState::Homing || !owns_axis(fb, *axis)) return true;
  const McObjLock lock{*axis};
  if (lock) axis->set_state(resting_state(*axis));
  // The lock decides the result: if it was not obtained, the state has not been changed and the
  // next call has to try again.
  return static_cast<bool>(lock);
}

}  // namespace
}  // namespace kvx10::mc

void MC_Home(MC_Home_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  // A failed block runs on only after the axis has left Homing. Until then the call ends here, so
  // a new edge cannot start a homing on an axis still held by the failed one.
  if (!is_in(*fb, CommonState::Failed) || leave_homing(*fb)) run_block(*fb, kind, pass);
}
