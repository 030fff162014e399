/// The check of a multi-axis trace's configuration, which finds its drives and may take them.
/// For the idle task.
#pragma once

#include <string_view>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;
struct NcObj;
struct ParTraceRecord;
struct TraceDriveEntry;

enum class TakeDrives : bool { No, Yes };

/// The NC object whose application structure `structure` is, found among the ordinary objects
/// without reading through the address; null for any other address and for a detached object.
[[nodiscard]] NcObj* find_configured_object(NcList& list, const void* structure);

/// The name that the deployment gave the object, as its application structure holds it.
[[nodiscard]] std::string_view object_name(const NcObj& object);

/// The module part that traces for the object whose application structure is given, or null.
[[nodiscard]] NcObj* ptr_trace_obj_list_for_nc_object(NcList& list, const void* structure);

/// Fills the trace's drive list and trigger drive afresh from its configuration. A drive joins
/// only once it is taken; those taken before an error stay taken.
Result<> rzt_cmd_mutrc_init_ncman_config(NcList& list, ParTraceRecord& record, TakeDrives take);

[[nodiscard]] bool is_taken(const TraceDriveEntry& drive);

/// Gives the drive back with its trace status cleared. A drive whose commands were reset keeps
/// its busy byte, which the reset frees.
void free_trace_object(NcList& list, TraceDriveEntry& drive);

}  // namespace kvx10::nc
