/// Builds the records of the drives and their objects from the configuration and the deployment.
#pragma once

namespace kvx10::nc {

struct NcList;

/// `list` has its configuration and its version. False, after logging it, when memory is short.
[[nodiscard]] bool nc_list_init(NcList& list);

/// The presets that take precedence over INIT parameter modules.
void nc_obj_init_after_read_initpar_mod(NcList& list);

}  // namespace kvx10::nc
