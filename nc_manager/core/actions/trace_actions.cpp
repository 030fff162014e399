#include "core/actions/trace_actions.hpp"

#include <utility>

#include "core/errors/error_records.hpp"
#include "core/idle/messages.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

constexpr Verdict trace_is_running =
    Verdict::reporting(NcCmdState::TraceError, ErrorCode::TraceActive);

// The network trace

Verdict switch_network_trace(const ActionCall& call) {
  NcList& list = call.object.list();
  const bool on = call.action == actions::network_trace_on;
  const CriticalSection section{list.locks.net_trace};
  list.net_trace.set_running(on);
  list.network_trace_structure.trace_on = on;
  return NcStatus::Ok;
}

Verdict reset_network_trace(const ActionCall& call) {
  NcList& list = call.object.list();
  list.network_trace_structure.reset_pending = true;
  const platform::Status status = post(list, idle::ResetNetworkTrace{});
  if (status != platform::status::ok) list.network_trace_structure.reset_pending = false;
  return NcStatus{status};
}

Verdict save_network_trace(const ActionCall& call) {
  NcList& list = call.object.list();
  list.network_trace_structure.storage.clear_outcome();
  return NcStatus{post(list, idle::SaveNetworkTrace{})};
}

Verdict reset_start_index(const ActionCall& call) {
  NcList& list = call.object.list();
  set_net_trace_start_index(list, 0);
  list.network_trace_structure.start_index_set = false;
  return NcStatus::Ok;
}

Verdict set_start_index(const ActionCall& call) {
  NcList& list = call.object.list();
  if (list.net_trace.start_index() == 0) {
    set_net_trace_start_index(list, list.net_trace.write_index() + 1);
  }
  list.network_trace_structure.start_index_set = true;
  return NcStatus::Ok;
}

constexpr ActionRow network_trace_rows[] = {
    {actions::network_trace_on, switch_network_trace, For::NetworkTrace},
    {actions::network_trace_off, switch_network_trace, For::NetworkTrace},
    {actions::reset_network_trace, reset_network_trace, For::NetworkTrace},
    {actions::save_network_trace, save_network_trace, For::NetworkTrace},
    {{Subject::NetworkTrace, Action::ResetStartIndex}, reset_start_index, For::NetworkTrace},
    {{Subject::NetworkTrace, Action::SetStartIndex}, set_start_index, For::NetworkTrace},
};

// A drive's own trace

Verdict start_drive_trace(const ActionCall& call) {
  TraceState& state = call.object.module_structure().trace.state;
  if (is_recording(state)) return trace_is_running;
  state = TraceState::Running;
  return NcCmdState::TraceStart;
}

Verdict upload_drive_trace(const ActionCall& call) {
  TraceUpload& upload = call.object.drive_channel().part.upload;
  if (!sem_alloc(upload.lock, call.object.list().locks)) return NcStatus::Busy;
  if (upload.owner != 0) {
    upload.lock = false;
    return Verdict::reporting(NcCmdState::TraceError, ErrorCode::TraceUploadActive);
  }
  upload = {.owner = call.object.mod().node, .buffer_capacity = upload.buffer_capacity};
  return NcCmdState::TraceUploadStart;
}

constexpr ActionRow module_part_rows[] = {
    {actions::start_trace, start_drive_trace},
    {actions::stop_trace, run_command<NcCmdState::TraceStop>},
    {actions::upload_drive_trace, upload_drive_trace},
};

// The multi-axis parameter trace

ParTraceGlobal& trace_of(const ActionCall& call) { return call.object.trace_record().shared; }

Verdict start_parameter_trace(const ActionCall& call) {
  NcList& list = call.object.list();
  ParTraceControl& control = list.trace_control;
  if (control.owner != 0) return trace_is_running;

  control.owner = call.object.channel + 1;
  control.stop_requested = false;
  control.save_when_finished = call.action == actions::start_and_save_trace;
  if (control.save_when_finished) trace_of(call).storage.clear_outcome();
  trace_of(call).State = TraceState::Running;
  if (&call.object == control.diagnostics_object) {
    list.parameter_trace_record.shared.State = TraceState::TakenByDiagnostics;
  }
  return NcCmdState::TraceStart;
}

/// A block that has asked for the upload waits for its outcome, which is now a failure.
void cancel_upload(NcList& list) {
  ParTraceRecord* owner = owner_record(list);
  if (owner == nullptr) return;
  write_err_rec(*own(owner->error_target.get()), error_of(ErrorCode::TraceNoData));
  owner->shared.storage.DatObjError = true;
}

Verdict stop_parameter_trace(const ActionCall& call) {
  NcList& list = call.object.list();
  ParTraceControl& control = list.trace_control;
  if (control.owner != 0) control.stop_requested = true;
  if (std::exchange(control.save_when_finished, false)) cancel_upload(list);
  return NcCmdState::TraceStop;
}

template <NcCmdState state>
Verdict use_storage(const ActionCall& call) {
  trace_of(call).storage.clear_outcome();
  return state;
}

/// The check of the configuration that an upload repeats would clear the state of the polling.
Verdict save_recording(const ActionCall& call) {
  trace_of(call).storage.clear_outcome();
  if (call.object.trace_record().run.pending.has(TracePending::PollStatus)) {
    return trace_is_running;
  }
  return NcCmdState::TraceSave;
}

Verdict load_configuration(const ActionCall& call) {
  trace_of(call).storage.clear_outcome();
  const TraceState state = trace_of(call).State;
  if (is_recording(state) && state != TraceState::TakenByDiagnostics) return trace_is_running;
  return NcCmdState::TraceLoadConfiguration;
}

constexpr ActionRow parameter_trace_rows[] = {
    {actions::start_trace, start_parameter_trace},
    {actions::start_and_save_trace, start_parameter_trace},
    {actions::stop_trace, stop_parameter_trace},
    {actions::save_trace, save_recording},
    {{Subject::Trace, Action::UploadAndSave}, save_recording},
    {actions::load_trace_configuration, load_configuration},
    {actions::save_trace_configuration, use_storage<NcCmdState::TraceSaveConfiguration>},
};

}  // namespace

Verdict serve_network_trace_action(const ActionCall& call) {
  return serve(network_trace_rows, call.action, call);
}

Verdict serve_module_part_action(const ActionCall& call) {
  return serve(module_part_rows, call.action, call);
}

Verdict serve_parameter_trace_action(const ActionCall& call) {
  return serve(parameter_trace_rows, call.action, call);
}

}  // namespace kvx10::nc
