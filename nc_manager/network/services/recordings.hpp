/// Stores the network trace and application data. For the idle task and the diagnostics service.
#pragma once

#include <kvx10/nc_services.hpp>
#include <kvx10/traces.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;

/// Idle message 13. Success sets the request's id and `done`; an error is left to the caller.
Result<> rzt_cmd_create_datmo(NcList& list, DataModuleRequest* request);

/// Idle message 12; the same holds.
Result<> rzt_cmd_save_network_trace(NcList& list, TraceStorage& request);

/// Idle message 14.
void rzt_cmd_reset_network_trace(NcList& list);

}  // namespace kvx10::nc
