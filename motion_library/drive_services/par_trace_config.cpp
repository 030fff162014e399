// MC_QX_ParTraceConfig: loads the configuration of the parameter trace from MTC data into the
// application's, or saves the application's as MTC data. The NC manager does the work in the
// trace record, which the block holds from its send to its end.

#include "drive_services/trace_records.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_ParTraceConfig_typ;

using State = TraceCommandState;

constexpr BlockKind<ParTraceLock> kind{.id = FbId::ParTraceConfig, .finished = State::Finished};

TraceRecord record() { return GetTracePointers(kind.id); }
ParTraceGlobal& trace() { return *parameter_trace_record(); }

Step start(Instance& fb) {
  fb.ErrorRecordValue = {};
  if (!record()) return fail(ErrorCode::AxisInitFailed);
  if (!is_one_of(fb.Command, ParTraceConfigCommand::Load, ParTraceConfigCommand::Save)) {
    return fail(ErrorCode::InvalidInput);
  }
  const ParTraceConfigurationData* configuration = fb.Configuration.get();
  if (configuration == nullptr) return fail(ErrorCode::DataAddressInvalid);
  fb.CommandValue = fb.Command;
  fb.ConfigurationAddress = fb.Configuration;
  fb.ConfigurationValue = *configuration;
  fb.DatObjValue = fb.DatObj;
  return go_to(State::Acknowledge);
}

/// A load may replace the configuration while the diagnostics service's trace runs.
bool may_load() {
  const TraceState state = trace().State;
  return state == TraceState::TakenByDiagnostics || !is_recording(state);
}

Step send(Instance& fb) {
  const bool loads = fb.CommandValue == ParTraceConfigCommand::Load;
  if (loads && !may_load()) return fail(ErrorCode::CommandNotPossibleNow);
  const TraceRecord trace_record = record();
  if (!lockTrcObj(*trace_record.lock, fb.ParTraceKey)) return retry();
  name_target(*trace_record.storage, fb.DatObjValue);
  if (!loads) trace().configuration = fb.ConfigurationValue.Configuration;
  const NcStatus sent = McNcaction(
      trace_record.object,
      loads ? actions::load_trace_configuration : actions::save_trace_configuration, kind.id);
  if (sent != NcStatus::Ok) unlockTrcObj(*trace_record.lock, fb.ParTraceKey);
  return step_after_send(sent, State::Await);
}

Step await(Instance& fb) {
  const DatObjOutcome outcome = GetTraceDatObjStatus(record(), fb.ParTraceKey, fb.ErrorRecordValue);
  if (outcome == DatObjOutcome::Pending) return is_new_edge(fb) ? restart() : stay();
  if (outcome == DatObjOutcome::Done && fb.CommandValue == ParTraceConfigCommand::Load) {
    if (ParTraceConfigurationData* configuration = fb.ConfigurationAddress.get()) {
      configuration->Configuration = trace().configuration;
      configuration->Status = 0;
    }
  }
  return step_of(outcome);
}

}  // namespace
}  // namespace kvx10::mc

using namespace kvx10::mc;

void MC_QX_ParTraceConfig(MC_QX_ParTraceConfig_typ* fb) {
  run_trace_command(fb, kind, {start, send, await});
}
