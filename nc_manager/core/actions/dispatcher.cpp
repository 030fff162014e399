#include "core/actions/dispatcher.hpp"

#include "core/actions/axis_actions.hpp"
#include "core/actions/immediate_actions.hpp"
#include "core/actions/stop_actions.hpp"
#include "core/actions/trace_actions.hpp"

namespace kvx10::nc {
namespace {

bool is_kept_for_framework(const ActionCall& call) {
  const NcObj& object = call.object;
  return object.list().library == LibraryKind::MotionFramework && object.is_axis() &&
         !object.framework_owned && !call.origin.has(Origin::Framework);
}

/// While the network is not up, the busy bytes stay taken, and waiting for them is no use.
NcStatus refusal_when_busy(const NcObj& object) {
  if (object.enabled) return NcStatus::Busy;
  return object.drive_channel().present ? NcStatus::NotReady : NcStatus::ChannelNotPresent;
}

Verdict serve_command_action(const ActionCall& call) {
  switch (call.object.type) {
    case NcObjectType::Axis:
    case NcObjectType::VirtualAxis: return serve_axis_action(call);
    case NcObjectType::ModulePart: return serve_module_part_action(call);
    case NcObjectType::ParameterTrace: return serve_parameter_trace_action(call);
    default: return NcStatus::InvalidObjectType;
  }
}

/// Holds the command's busy byte while `serve` decides, and keeps it only for a command to queue.
NcStatus with_command(const ActionCall& call, Command& command, Verdict (*serve)(const ActionCall&),
                      void (*queue)(NcObj&, StartTime)) {
  NcObj& object = call.object;
  if (!sem_alloc(command.busy, object.list().locks)) return refusal_when_busy(object);

  const CriticalSection section{object.list().locks.variables};
  command.request = call.action;
  const Verdict verdict = serve(call);
  if (verdict.command() == NcCmdState::None) {
    // The network may have gone down meanwhile, which must leave the object blocked.
    command.reset_requested = false;
    command.busy = object.blocked && !object.enabled;
    return verdict.status();
  }
  command.state = verdict.command();
  command.parameter = verdict.parameter();
  queue(object, command.reset_requested ? StartTime::NextCycle : call.start_time());
  return NcStatus::Ok;
}

}  // namespace

NcStatus ncaction_hw_execute(const ActionCall& call) {
  if (is_kept_for_framework(call)) return NcStatus::OwnedByFramework;
  if (const std::optional<NcStatus> answer = serve_immediate_action(call)) return *answer;

  NcObj& object = call.object;
  if (is_stop_action(call.action)) {
    return with_command(call, object.high_priority, serve_stop_action, queue_high_priority_command);
  }
  object.mod().action_seen = true;
  return with_command(call, object.command, serve_command_action, queue_command);
}

}  // namespace kvx10::nc
