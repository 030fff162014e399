/// What the controller's web diagnostics hand the NC manager and get back: the action frame that
/// `ncalloc_requests::diagnostics` gives out, and the record of one call.
#pragma once

#include <cstdint>

#include <kvx10/layout.hpp>
#include <kvx10/ptr32.hpp>

namespace kvx10 {

enum class DgxStatus : std::int32_t { Error = -1, Done = 0, Busy = 1 };

/// The host's record of one action. The answers stay until the host repeats the action with
/// `release_answer` set, or until the same action answers again.
struct DgxActionRecord {
  DgxStatus status;
  std::uint8_t reserved[16];
  std::uint32_t request;  ///< Address word of the XML request of an input action.
  std::uint32_t request_length;
  Ptr32<const char> answer;     ///< Null when there is none.
  std::uint32_t answer_length;  ///< Without its terminator.
  Ptr32<const char> error_list;
  std::uint32_t error_list_length;
};
KVX10_ASSERT_LAYOUT(DgxActionRecord, 44, (request, 20), (answer, 28), (error_list, 36));

/// With this bit, an action number releases the answer of that action and does nothing else.
inline constexpr std::uint32_t release_answer = 0x8000'0000;

enum class DgxAction : std::uint32_t {
  DefineExitFunction = 1,
  BuildObjectList = 2,
  AxisInfo = 3,
  ErrorList = 4,
  SaveNetworkTrace = 5,
  CreateTraceConfiguration = 6,
  LoadTraceConfiguration = 7,
  StartTrace = 8,
  StopTrace = 9,
  TraceInfo = 10,
  ObjectList = 11,
  BasicInfo = 12,
};

/// The action frame: queues the action and returns at once. `ident` names an element of the
/// object list, or 0.
using DiagnosticsEntry = std::uint32_t (*)(std::uint32_t ident, std::uint32_t action,
                                           DgxActionRecord* record);

}  // namespace kvx10
