// The diagnostic services that this manager does not have. Every request for one is refused here.

#include "core/platform/log.hpp"
#include "core/records/records.hpp"
#include "services/services.hpp"

namespace kvx10::nc {

void DgxMotionInit(NcList& list) { link_builtin_text_set(list); }

NcStatus find_diagnostics_entry(NcList&, void*&) { return NcStatus::NotFound; }

void shut_down_services(NcList&) {}

void rzt_mutrc_command_execute(NcObj& trace_object) {
  const Command& command = trace_object.command;
  ParTraceRecord& record = trace_object.trace_record();
  record.run.error =
      error_of(command.state == NcCmdState::TraceError ? ErrorCode{command.parameter}
                                                       : ErrorCode::NotForThisObjectType);
  record.shared.State = TraceState::Idle;
  record.shared.storage.error = true;
}

}  // namespace kvx10::nc
