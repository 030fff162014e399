#include "core/cycle/automatic_commands.hpp"

#include "core/commands/queues.hpp"
#include "core/cycle/axis_status.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

/// Counts down, and is true once there is nothing left to count.
template <class Counter>
bool has_run_down(Counter& cycles) {
  if (cycles == 0) return true;
  --cycles;
  return false;
}

void arm_live_sign(NcObj& object) {
  if (try_prepare(object.high_priority, NcCmdState::ArmLiveSign, object.list().locks)) {
    queue_high_priority_command(object, StartTime::NextCycle);
  }
}

bool override_is_due(AxisExtension& extension, const KVX10AXIS_typ& axis) {
  return has_run_down(extension.last_sent.override_pause) &&
         axis.basis.override != extension.last_sent.overrides && extension.writes_overrides &&
         !extension.setup.overrides_reset;
}

}  // namespace

void queue_automatic_commands(NcObj& object, const KVX10AXIS_typ& axis,
                              const AxisSignals& signals) {
  AxisExtension& extension = object.extension();
  if (signals.show_message() && extension.reads_errors) {
    try_queue(object, NcCmdState::ReadDriveError);
  }
  if (object.mod().live_sign_due && &object == object.mod().channels.front().axis) {
    arm_live_sign(object);
  }
  if (extension.homing == HomingStatus::ReadRequested &&
      try_queue(object, NcCmdState::ReadHomingStatus)) {
    extension.homing = HomingStatus::ReadQueued;
  }
  if (override_is_due(extension, axis)) try_queue(object, NcCmdState::WriteOverride);
  if (extension.setup.running && has_run_down(extension.setup.poll_countdown)) {
    try_queue(object, NcCmdState::PollSetup);
  }
}

}  // namespace kvx10::nc
