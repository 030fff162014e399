/// The entries through which NC actions arrive. They differ in how the object is named, in what the
/// network trace says of the call, and in what the dispatcher may assume of the caller.
///
/// All run in the caller's task and never wait.
#pragma once

#include <cstdint>

#include <kvx10/nc_records.hpp>

namespace kvx10::nc {

struct NcObj;

/// For any caller.
NcStatus ncaction_hw(kvx10::NcObj* object, NcAction action);

/// For the motion library.
NcStatus MC_ncaction_hw(kvx10::NcObj* object, NcAction action, FbId block);

/// For a motion framework and for a CNC manager, whose `flags` may also be `Origin` bits.
NcStatus WMC_ncaction_hw(void* handle, NcAction action, std::uint16_t flags);
NcStatus CNC_ncaction_hw(void* handle, NcAction action, std::uint16_t flags);

/// For the diagnostics service.
NcStatus DgxMotion_ncaction_hw(NcObj& object, NcAction action);

/// For a commissioning tool.
NcStatus MotionComp_ncaction_hw(NcObj& object, NcAction action);

}  // namespace kvx10::nc
