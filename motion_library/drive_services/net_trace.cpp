// MC_QX_NetTrace: switches the network trace on and off, resets it, fixes its start index and
// saves it. A command holds the lock of the network-trace record until the record shows its
// effect.

#include "drive_services/trace_records.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_NetTrace_typ;

using State = TraceCommandState;

constexpr BlockKind<NetTraceLock> kind{.id = FbId::NetTrace, .finished = State::Finished};

TraceRecord record() { return GetTracePointers(kind.id); }

Step start(Instance& fb) {
  fb.ErrorRecordValue = {};
  if (!record()) return fail(ErrorCode::AxisInitFailed);
  // Any other command is the NC manager's to refuse.
  if (fb.Parameters.Reserved != 0) return fail(ErrorCode::InvalidInput);
  fb.CommandValue = fb.Command;
  fb.ParametersValue = fb.Parameters;
  return go_to(State::Acknowledge);
}

Step send(Instance& fb) {
  const TraceRecord trace_record = record();
  if (fb.CommandValue == NetTraceCommand::Save) {
    return step_after_send(SaveTrace(trace_record, fb.ParametersValue.DatObj,
                                     actions::save_network_trace, kind.id, fb.NetTraceKey),
                           State::Await);
  }
  if (!lockTrcObj(*trace_record.lock, fb.NetTraceKey)) return retry();
  const NcStatus sent =
      McNcaction(trace_record.object,
                 {Subject::NetworkTrace, Action{to_underlying(fb.CommandValue)}}, kind.id);
  if (sent != NcStatus::Ok) unlockTrcObj(*trace_record.lock, fb.NetTraceKey);
  return step_after_send(sent, State::Await);
}

/// Whether the record shows what the command does.
bool has_effect(NetTraceCommand command) {
  const NetTraceGlobal& trace = *network_trace_record();
  switch (command) {
    case NetTraceCommand::SwitchOn: return trace.trace_on == 1;
    case NetTraceCommand::SwitchOff: return trace.trace_on == 0;
    case NetTraceCommand::Reset: return trace.reset_pending == 0;
    case NetTraceCommand::StartIndexBehindRecords: return trace.start_index_set == 1;
    case NetTraceCommand::StartIndexFromBeginning: return trace.start_index_set == 0;
    default: return false;
  }
}

Step await(Instance& fb) {
  if (fb.CommandValue == NetTraceCommand::Save) {
    return step_of(GetTraceDatObjStatus(record(), fb.NetTraceKey, fb.ErrorRecordValue));
  }
  return has_effect(fb.CommandValue) ? done() : stay();
}

}  // namespace
}  // namespace kvx10::mc

using namespace kvx10::mc;

void MC_QX_NetTrace(MC_QX_NetTrace_typ* fb) { run_trace_command(fb, kind, {start, send, await}); }
