/*
 * Brings each way of calling to one ActionCall and passes it to ncaction_hw_execute. An entry
 * resolves or checks the object, chooses the caller's origin and wraps the execution in network
 * trace records. A handle or pointer that fails its check is refused before the trace, as there is
 * no object to record it for.
 */
#include "core/actions/entries.hpp"

#include "core/actions/dispatcher.hpp"
#include "core/errors/error_records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

// Shares the flags word with the Origin bits, and must not coincide with one of them.
constexpr std::uint16_t untraced_flag = 0x0001;

TraceWords words_of(NcAction action) {
  return {to_underlying(action.subject), to_underlying(action.action), 0};
}

/// Runs `execute` between the records of the call and of its refusal.
template <class Execute>
NcStatus traced(NcObj& object, TraceInfo code, TraceWords words, Execute execute) {
  // With the setting off, the action runs without either record.
  if (!object.list().config.settings.trace_action_calls) return execute();
  write_info_net_trace(object, code, words);
  const NcStatus status = execute();
  // Only an immediate refusal is recorded. Ok may merely mean that a command was queued, whose
  // later failure leaves no record here.
  if (status != NcStatus::Ok) {
    write_info_net_trace(object, TraceInfo::ActionRefused, {to_underlying(status)});
  }
  return status;
}

NcStatus execute_traced(const ActionCall& call, TraceInfo code) {
  return traced(call.object, code, words_of(call.action),
                [&] { return ncaction_hw_execute(call); });
}

NcStatus execute_on_handle(void* handle, NcAction action, Flags<Origin> origin, std::uint16_t flags,
                           TraceInfo code) {
  NcObj* object = nullptr;
  if (const NcStatus found = object_of(handle, object); found != NcStatus::Ok) return found;
  // Refused ahead of the trace, so such calls leave no record.
  if (object->flags.has(NcObjFlag::TestExclusive)) return NcStatus::Busy;
  const ActionCall call{*object, action, origin};
  return (flags & untraced_flag) != 0 ? ncaction_hw_execute(call) : execute_traced(call, code);
}

// A cleared structure fails, and so does a copied one, whose `self` still names the original.
bool is_valid(const kvx10::NcObj* object) { return object != nullptr && object->self == object; }

}  // namespace

NcStatus ncaction_hw(kvx10::NcObj* object, NcAction action) {
  if (!is_valid(object)) return NcStatus::InvalidHandle;
  return execute_traced({*own(object), action}, TraceInfo::Action);
}

NcStatus MC_ncaction_hw(kvx10::NcObj* object, NcAction action, FbId block) {
  if (!is_valid(object)) return NcStatus::InvalidHandle;
  const ActionCall call{*own(object), action};
  // A call without a block identifier runs untraced, whatever the trace setting says.
  if (block == FbId{}) return ncaction_hw_execute(call);
  return traced(call.object, TraceInfo::BlockAction,
                {to_underlying(block), to_underlying(action.subject), to_underlying(action.action)},
                [&] { return ncaction_hw_execute(call); });
}

NcStatus WMC_ncaction_hw(void* handle, NcAction action, std::uint16_t flags) {
  return execute_on_handle(handle, action, Origin::Framework, flags, TraceInfo::FrameworkAction);
}

NcStatus CNC_ncaction_hw(void* handle, NcAction action, std::uint16_t flags) {
  // Example: flags of 0x2001 suppress the trace and leave 0x2000, which is CncSetup.
  const auto origin = Flags<Origin>::from_word(flags & ~untraced_flag);
  return execute_on_handle(handle, action, origin, flags, TraceInfo::CncAction);
}

NcStatus DgxMotion_ncaction_hw(NcObj& object, NcAction action) {
  // Framework lets the call through on axes that are otherwise kept for the framework.
  return execute_traced({object, action, {Origin::OutsideTaskClasses, Origin::Framework}},
                        TraceInfo::DiagnosticsAction);
}

NcStatus MotionComp_ncaction_hw(NcObj& object, NcAction action) {
  return traced(object, TraceInfo::NcTestAction, words_of(action), [&] {
    // The check lies inside the traced part, so the call is recorded even for a detached object.
    // The caller then gets Ok and finds the failure in the error record. Acknowledging stays
    // possible, or that record could not be cleared.
    if (action == actions::acknowledge || object.is_attached()) {
      return ncaction_hw_execute({object, action, Origin::OutsideTaskClasses});
    }
    write_err_rec(object, error_of(ErrorCode::ObjectDataInvalid));
    return NcStatus::Ok;
  });
}

}  // namespace kvx10::nc
