// MC_QX_ReadNetTraceStatus and MC_QX_ReadParTraceStatus: show the state of a trace while enabled.

#include "drive_services/trace_records.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t { Idle = 0, Reading = 10 };

// Clears the status first, so that a start refused for a nonzero reserved input does not leave the
// value of an earlier run on display.
template <class Instance>
Step start(Instance& fb, std::uint32_t reserved) {
  fb.TraceStatus = {};
  if (reserved != 0) return fail(ErrorCode::InvalidInput);
  return go_to(State::Reading).traced();
}

// Runs again in every call of the Reading state, because it ends with stay(). The reader returns
// an optional to keep a missing record apart from a status of zero: trace_on = 0 is shown as 0
// with Valid set, whereas a null record fails with AxisInitFailed.
template <class Instance, class Read>
Step read(Instance& fb, Read status) {
  const auto shown = status();
  if (!shown) return fail(ErrorCode::AxisInitFailed);
  fb.Valid = true;
  fb.TraceStatus = *shown;
  return stay();
}

std::optional<std::uint8_t> network_trace_status() {
  const NetTraceGlobal* trace = network_trace_record();
  return trace != nullptr ? std::optional{trace->trace_on} : std::nullopt;
}

std::optional<TraceState> parameter_trace_status() {
  const ParTraceGlobal* trace = parameter_trace_record();
  return trace != nullptr ? std::optional{trace->State} : std::nullopt;
}

}  // namespace
}  // namespace kvx10::mc

using namespace kvx10;
using namespace kvx10::mc;

void MC_QX_ReadNetTraceStatus(MC_QX_ReadNetTraceStatus_typ* fb) {
  constexpr BlockKind<> kind{.id = FbId::ReadNetTraceStatus, .ends_with_enable = true};
  if (!is_awake(fb)) return;
  run_block(*fb, kind, [](MC_QX_ReadNetTraceStatus_typ& instance) {
    // The State number alone selects the step: 0 starts, and any other value reads.
    if (State{instance.State} == State::Idle) return start(instance, instance.Parameters.Reserved);
    return read(instance, network_trace_status);
  });
}

void MC_QX_ReadParTraceStatus(MC_QX_ReadParTraceStatus_typ* fb) {
  constexpr BlockKind<> kind{.id = FbId::ReadParTraceStatus, .ends_with_enable = true};
  if (!is_awake(fb)) return;
  run_block(*fb, kind, [](MC_QX_ReadParTraceStatus_typ& instance) {
    // The same two steps as for the network trace, except that the reserved input lies within
    // Configuration and the status is a TraceState instead of a byte.
    if (State{instance.State} == State::Idle) {
      return start(instance, instance.Parameters.Configuration.Reserved);
    }
    return read(instance, parameter_trace_status);
  });
}
