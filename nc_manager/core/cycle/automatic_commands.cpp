/*
 * Turns what a cycle has seen of an axis into queued commands. Error reads, homing reads,
 * overrides and setup polls go through `try_queue`, while the live sign is prepared and queued at
 * high priority. `follow_axis` calls in here after `follow_movement`, so a homing that has just
 * ended can have its results requested in the same cycle.
 */
#include "core/cycle/automatic_commands.hpp"

#include "core/commands/queues.hpp"
#include "core/cycle/axis_status.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

/// Counts down, and is true once there is nothing left to count.
template <class Counter>
bool has_run_down(Counter& cycles) {
  // A counter loaded with 3 gives false three times and true from the fourth call on, until it is
  // loaded again.
  if (cycles == 0) return true;
  --cycles;
  return false;
}

void arm_live_sign(NcObj& object) {
  if (try_prepare(object.high_priority, NcCmdState::ArmLiveSign, object.list().locks)) {
    queue_high_priority_command(object, StartTime::NextCycle);
  }
}

bool override_is_due(NcObj& object, LastSent& last_sent, const KVX10AXIS_typ& axis) {
  if (!has_run_down(last_sent.override_pause) || axis.basis.override == last_sent.overrides) {
    return false;
  }
  const AxisExtension& extension = object.extension();
  return extension.writes_overrides && !extension.setup.overrides_reset;
}

}  // namespace

void queue_automatic_commands(const NcMod& mod, NcObj& object, AxisCycle& cycle,
                              const KVX10AXIS_typ& axis, const AxisSignals& signals) {
  if (signals.show_message() && object.extension().reads_errors) {
    try_queue(object, NcCmdState::ReadDriveError);
  }
  if (mod.cycle().live_sign_due && &object == mod.channels.front().axis) {
    arm_live_sign(object);
  }
  // The status moves on only if the queue took the command; otherwise the request stands for the
  // next cycle.
  if (cycle.homing == HomingStatus::ReadRequested &&
      try_queue(object, NcCmdState::ReadHomingStatus)) {
    cycle.homing = HomingStatus::ReadQueued;
  }
  if (override_is_due(object, cycle.last_sent, axis)) try_queue(object, NcCmdState::WriteOverride);
  if (cycle.setup_running && has_run_down(object.extension().setup.poll_countdown)) {
    try_queue(object, NcCmdState::PollSetup);
  }
}

}  // namespace kvx10::nc
