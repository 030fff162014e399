/// Builds the records of the drives and their objects from the configuration and the deployment.
#pragma once

#include <cstdint>

namespace kvx10::nc {

struct NcList;
struct NcMod;
struct NcObj;
struct ParTraceRecord;

/// `list` has its configuration and its version. False, after logging it, when memory is short.
[[nodiscard]] bool nc_list_init(NcList& list);

/// Pairs a parameter-trace object with its record, as the application's and the diagnostics
/// service's are paired: each points to the other, and the record's errors go to the object.
void pair_trace_object(NcObj& object, ParTraceRecord& record, NcMod& mod, std::uint8_t channel);

/// The presets that take precedence over INIT parameter modules.
void nc_obj_init_after_read_initpar_mod(NcList& list);

}  // namespace kvx10::nc
