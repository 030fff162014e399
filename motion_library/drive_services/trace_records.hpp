// What the trace blocks share: the two trace records of the NC manager, reached through the
// library, and the steps that all their commands take on them.
#pragma once

#include <cstdint>

#include <kvx10/mc/traces.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {

/// One of the two records, by the parts that the blocks use.
struct TraceRecord {
  NcObj* object = nullptr;  ///< Whose NC actions reach the trace.
  TraceStorage* storage = nullptr;
  MessageBlock* message = nullptr;
  KeyedLock* lock = nullptr;

  explicit operator bool() const { return object != nullptr; }
};

/// The network trace's record for `FbId::NetTrace`, the parameter trace's for `FbId::ParTrace`
/// and `FbId::ParTraceConfig`; nothing for any other block or without the records.
[[nodiscard]] TraceRecord GetTracePointers(FbId fb);

[[nodiscard]] ParTraceGlobal* parameter_trace_record();
[[nodiscard]] NetTraceGlobal* network_trace_record();

/// Acknowledges the current error of the trace; true once none is pending.
[[nodiscard]] bool AckTraceErrors(const TraceRecord& record);

enum class DatObjOutcome : std::uint8_t { Pending, Done, Failed };

/// How the save, upload or configuration file of the held record has ended. At the end the lock
/// is given back, and a failure leaves the NC manager's reason in `error`.
[[nodiscard]] DatObjOutcome GetTraceDatObjStatus(const TraceRecord& record, std::uint8_t& key,
                                                 AxisError& error);

/// Takes the lock, names the target in the record and asks for the save. Unless the NC manager
/// accepts, the lock is given back; `NcStatus::Busy` also while the lock is taken.
[[nodiscard]] NcStatus SaveTrace(const TraceRecord& record, const DatObj& target, NcAction save,
                                 FbId fb, std::uint8_t& key);

/// The step after a command has been sent: the wait, another try, or the end with 29217.
[[nodiscard]] Step step_after_send(NcStatus sent, StateNumber wait);

/// Copies the target into the record's status area.
void name_target(TraceStorage& storage, const DatObj& target);

/// `DatObjOutcome::Done` and the rest as the three command blocks end a wait for one.
[[nodiscard]] Step step_of(DatObjOutcome outcome);

/// The NC manager's record in the library's form.
[[nodiscard]] AxisError error_record_of(const ErrorRecord& record);

/// The states of the three command blocks.
enum class TraceCommandState : std::uint8_t {
  Idle = 0,
  Acknowledge = 10,  ///< The trace's pending errors, one by one.
  Send = 20,
  Await = 30,
  Finished = 40,
};

/// What a command block does in its own states.
template <class Instance>
struct TraceCommandSteps {
  Step (*start)(Instance&);  ///< Checks and copies the inputs.
  Step (*send)(Instance&);
  Step (*await)(Instance&);
};

/// One call of a command block, on the frame that the three share.
template <class Instance, class Kind>
void run_trace_command(Instance* fb, const Kind& kind, const TraceCommandSteps<Instance>& steps) {
  if (!is_awake(fb)) return;
  run_block(*fb, kind, [&](Instance& instance) {
    using enum TraceCommandState;
    switch (TraceCommandState{instance.State}) {
      case Idle: return steps.start(instance);
      case Acknowledge: return AckTraceErrors(GetTracePointers(kind.id)) ? go_to(Send) : stay();
      case Send: return steps.send(instance);
      case Await: return steps.await(instance);
      default: return idle();
    }
  });
  fb->ErrorRecord = fb->ErrorRecordValue;
}

}  // namespace kvx10::mc
