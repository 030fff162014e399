/// Small services that `ncalloc` hands out. They run in the caller's task.
#pragma once

#include <cstdint>

#include <kvx10/nc_services.hpp>

namespace kvx10::nc {

/// The requests that need no NC object. One that goes to the idle task answers the FIFO's status.
NcStatus McNcaction_pParStruct(kvx10::NcList* list, void* structure, void* value, NcAction action,
                               FbId block);

NcStatus KorvexHwInfoVersionIndependent(const KVX10AXIS_typ* axis, void* output, std::uint32_t size,
                                        std::uint16_t request);

}  // namespace kvx10::nc
