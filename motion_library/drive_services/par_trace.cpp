// MC_QX_ParTrace: starts, stops and saves the multi-axis parameter trace. A command takes the lock
// of the trace record from its send to its end, so that no other block changes the record
// meanwhile; only a stop leaves the lock alone.

#include "drive_services/trace_records.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_ParTrace_typ;

using State = TraceCommandState;

constexpr BlockKind<ParTraceLock> kind{.id = FbId::ParTrace, .finished = State::Finished};

TraceRecord record() { return GetTracePointers(kind.id); }
ParTraceGlobal& trace() { return *parameter_trace_record(); }

/// From the first status read on, `State` is the highest status of the drives, which counts as
/// started; 20 and 21 only stand before it.
bool has_started(TraceState state) {
  return state != TraceState::Idle && state < TraceState::Running;
}

bool starts(ParTraceCommand command) {
  return command == ParTraceCommand::Start || command == ParTraceCommand::StartAndSave;
}

Step start(Instance& fb) {
  fb.ErrorRecordValue = {};
  fb.SavePhase = 0;
  if (!record()) return fail(ErrorCode::AxisInitFailed);
  if (!is_one_of(fb.Command, ParTraceCommand::Start, ParTraceCommand::Stop, ParTraceCommand::Save,
                 ParTraceCommand::StartAndSave)) {
    return fail(ErrorCode::InvalidInput);
  }
  if (starts(fb.Command) && is_recording(trace().State)) {
    return fail(ErrorCode::CommandNotPossibleNow);
  }
  if (fb.Parameters.Configuration.Status != 0) return fail(ErrorCode::InvalidInput);
  fb.CommandValue = fb.Command;
  fb.ParametersValue = fb.Parameters;
  return go_to(State::Acknowledge);
}

Step send(Instance& fb) {
  const TraceRecord trace_record = record();
  switch (fb.CommandValue) {
    case ParTraceCommand::Stop:
      return step_after_send(McNcaction(trace_record.object, actions::stop_trace, kind.id),
                             State::Await);
    case ParTraceCommand::Save:
      return step_after_send(SaveTrace(trace_record, fb.ParametersValue.DatObj, actions::save_trace,
                                       kind.id, fb.ParTraceKey),
                             State::Await);
    default: break;
  }
  if (!lockTrcObj(*trace_record.lock, fb.ParTraceKey)) return retry();
  const bool saves = fb.CommandValue == ParTraceCommand::StartAndSave;
  if (saves) name_target(*trace_record.storage, fb.ParametersValue.DatObj);
  trace().configuration = fb.ParametersValue.Configuration.Configuration;
  const NcStatus sent = McNcaction(
      trace_record.object, saves ? actions::start_and_save_trace : actions::start_trace, kind.id);
  if (sent != NcStatus::Ok) unlockTrcObj(*trace_record.lock, fb.ParTraceKey);
  return step_after_send(sent, State::Await);
}

/// The start has failed; the reason stands in the trace object's messages.
Step start_failed(Instance& fb, bool with_type) {
  AxisError error = error_record_of(trace().message.current);
  if (!with_type) error.ErrorType = {};
  fb.ErrorRecordValue = error;
  return fail(ErrorCode::InvalidInput);
}

Step await_start(Instance& fb) {
  const TraceState state = trace().State;
  if (state == TraceState::Idle) return start_failed(fb, false);
  return has_started(state) ? done() : stay();
}

Step await_stop() { return is_recording(trace().State) ? stay() : done(); }

Step await_save(Instance& fb) {
  return step_of(GetTraceDatObjStatus(record(), fb.ParTraceKey, fb.ErrorRecordValue));
}

/// A new edge meanwhile gives the lock back and starts the new command.
Step await_start_and_save(Instance& fb) {
  if (is_new_edge(fb)) return restart();
  const TraceState state = trace().State;
  if (has_started(state)) {
    fb.SavePhase = 1;
    return await_save(fb);
  }
  if (state != TraceState::Idle) return stay();
  if (fb.SavePhase == 0) return start_failed(fb, true);
  // The trace has been given up after it had recorded.
  unlockTrcObj(*record().lock, fb.ParTraceKey);
  return rest(State::Finished);
}

Step await(Instance& fb) {
  switch (fb.CommandValue) {
    case ParTraceCommand::Start: return await_start(fb);
    case ParTraceCommand::Stop: return await_stop();
    case ParTraceCommand::Save: return await_save(fb);
    case ParTraceCommand::StartAndSave: return await_start_and_save(fb);
  }
  return fail(ErrorCode::InvalidInput);
}

}  // namespace
}  // namespace kvx10::mc

using namespace kvx10::mc;

void MC_QX_ParTrace(MC_QX_ParTrace_typ* fb) { run_trace_command(fb, kind, {start, send, await}); }
