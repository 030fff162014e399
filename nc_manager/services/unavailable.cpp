// The diagnostic services that this manager does not have. Every request for one is refused here.

#include "core/platform/log.hpp"
#include "core/records/records.hpp"
#include "services/services.hpp"

namespace kvx10::nc {

void DgxMotionInit(NcList& list) { link_builtin_text_set(list); }

NcStatus find_diagnostics_entry(NcList&, void*&) { return NcStatus::NotFound; }

void shut_down_services(NcList&) {}

}  // namespace kvx10::nc
