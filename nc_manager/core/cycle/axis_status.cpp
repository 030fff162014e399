/*
 * Translates a drive's status word and signals into the fields that the application reads.
 * `show_drive_signals` copies plain bits when the word has changed, while `follow_movement` runs
 * for each new frame and advances homing, movement and parameter sequence, which depend on earlier
 * frames. `set_PLCopen_AxState` comes last in the axis's cycle, because the derived state is built
 * from the error, controller and movement fields set before it.
 */
#include "core/cycle/axis_status.hpp"

#include <atomic>
#include <utility>

#include <kvx10/mc_axis_state.hpp>

#include "core/commands/movement_marks.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

// Pairs a status bit with the member that shows it, so that a further input needs only a row in
// the table.
struct InputRow {
  StatusBit bit;
  Bool8 PerInput<Bool8>::*input;
};

constexpr InputRow inputs[] = {
    {StatusBit::ReferenceSwitch, &PerInput<Bool8>::reference_switch},
    {StatusBit::PositiveEndSwitch, &PerInput<Bool8>::positive_end_switch},
    {StatusBit::NegativeEndSwitch, &PerInput<Bool8>::negative_end_switch},
    {StatusBit::Trigger1, &PerInput<Bool8>::trigger_1},
    {StatusBit::Trigger2, &PerInput<Bool8>::trigger_2},
};

/// After a homing start the axis counts as homed only once the results have been read.
void follow_homing(HomingStatus& homing, KVX10AXIS_typ& axis, DriveStatus status) {
  // Losing the bit clears `homed` at once. While the results are requested or queued no branch
  // applies, and `homed` keeps its value until the status is back at `Idle`.
  if (!status.has(StatusBit::Homed)) {
    show(axis.homing.homed, false);
  } else if (homing == HomingStatus::Idle) {
    show(axis.homing.homed, true);
  } else if (homing == HomingStatus::AwaitingDrive) {
    homing = HomingStatus::ReadRequested;
  }
}

void show_movement(KVX10AXIS_typ& axis, const AxisSignals& signals) {
  show(axis.basis.in_position, signals.in_position);
  // A stop by the drive takes precedence over `move_active`. A movement already entered, such as a
  // homing, is kept while the axis moves; `ByDrive` is entered only where none was known.
  if (signals.stopped_by_drive) {
    show(axis.movement, {MovementState::Stop, MovementDetail::StoppedByDrive});
  } else if (!signals.move_active) {
    show(axis.movement, {});
  } else if (axis.movement.state == MovementState::None) {
    axis.movement = {MovementState::ByDrive, MovementDetail::None};
  }
}

void follow_sequence(const NcObj& object, SequenceRun& sequence, bool drive_reports_done) {
  // For the length of the delay the drive's report is ignored, as it may still belong to an
  // earlier run. With a delay of 2, two frames are passed over and the third can end the sequence.
  if (sequence.delay > 0) {
    --sequence.delay;
  } else if (drive_reports_done) {
    // A reference, so that the assignment below clears the object's own pointer. While a sequence
    // is started it must point to a block.
    DatBlockUser*& user = object.extension().sequence_user;
    user->sequence_done = true;
    user = nullptr;
    sequence = {};
  }
}

PlcopenState state_of_movement(Movement movement) {
  switch (movement.state) {
    case MovementState::None: return PlcopenState::StandStill;
    case MovementState::Homing: return PlcopenState::Homing;
    case MovementState::Stop:
      // Only a commanded stop counts as `Stopping`; any other, such as `StoppedByDrive`, is an
      // `ErrorStop`.
      return movement.detail == MovementDetail::StopCommand ? PlcopenState::Stopping
                                                            : PlcopenState::ErrorStop;
    default:
      if (movement.is_discrete()) return PlcopenState::DiscreteMotion;
      return movement.is_continuous() ? PlcopenState::ContinuousMotion : PlcopenState::OtherMotion;
  }
}

PlcopenState derived_state(const KVX10AXIS_typ& axis) {
  if (!axis.nc_test.link.taken_over()) return PlcopenState::Disabled;
  // Tested before the controller, so that an error still shows once the controller has switched
  // off.
  if (axis.monitor.error) return PlcopenState::TestError;
  return axis.controller.on ? state_of_movement(axis.movement) : PlcopenState::Disabled;
}

/// Read once the library's mark is seen. The library releases the mark after the copy of its word,
/// and the fence keeps the copy from being read before the mark. On this branch it costs the cycle
/// no instruction where loads keep their order anyway, as an atomic load of the mark would.
PlcopenState library_state(NcObj& object, AxisCycle& cycle) {
  std::atomic_thread_fence(std::memory_order_acquire);
  const PlcopenState state = plcopen_state(object.axis_state);
  // Remembers the state in the same step, so that the trace gets a record on a change and not in
  // each cycle.
  if (std::exchange(cycle.traced_axis_state, state) != state) {
    write_info_net_trace(object, TraceInfo::PlcopenState, {to_underlying(state)});
  }
  return state;
}

}  // namespace

void show_drive_signals(const Channel& channel) {
  KVX10AXIS_typ& axis = channel.axis->axis();
  const DriveStatus status = channel.status.word();
  for (const InputRow& row : inputs) axis.inputs.active.*row.input = status.has(row.bit);
  axis.inputs.enable_active = status.has(StatusBit::Enable);
  axis.controller.on = status.controller_on();
  axis.controller.ready = status.has(StatusBit::DriveReady);
  axis.simulation.on = status.has(StatusBit::Simulation);
}

/// Both sides are plain fields, so both are read, without a branch.
void show_error_indicators(KVX10AXIS_typ& axis, const AxisSignals& signals) {
  // The drive's bit alone does not decide: if it is clear but two errors are still counted in
  // `message`, the indicator stays on.
  show(axis.monitor.error, signals.error | (axis.message.error_count != 0));
  show(axis.monitor.warning, signals.warning | (axis.message.warning_count != 0));
}

void follow_movement(const NcObj& object, AxisCycle& cycle, KVX10AXIS_typ& axis, DriveStatus status,
                     const AxisSignals& signals) {
  const bool is_real_axis = object.is_real_axis();
  if (is_real_axis) show(axis.monitor.lag_warning, status.has(StatusBit::LagWarning));

  // While the marks are held, the frame must not change homing or movement, since its status may
  // predate the command. That includes the frame in which the hold is released; evaluation resumes
  // with the next one.
  if (cycle.marks.held) {
    release_hold_when_through(cycle.marks);
  } else {
    if (is_real_axis) follow_homing(cycle.homing, axis, status);
    show_movement(axis, signals);
  }
  if (cycle.sequence.started) follow_sequence(object, cycle.sequence, signals.sequence_done);
}

void set_PLCopen_AxState(NcObj& object, AxisCycle& cycle, KVX10AXIS_typ& axis,
                         LibraryKind library) {
  // With any other library the field is left untouched, and without one it is written only while a
  // tool has taken over the axis.
  const bool is_shown = library == LibraryKind::MotionLibrary ||
                        (library == LibraryKind::None && axis.nc_test.link.taken_over());
  if (!is_shown) return;
  show(axis.plcopen_state,
       object.axis_state_shown ? library_state(object, cycle) : derived_state(axis));
}

}  // namespace kvx10::nc
