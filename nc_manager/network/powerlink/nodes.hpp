/// Makes the real drives reachable as nodes of their bus.
#pragma once

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;
struct NcMod;

/// Both leave a failure in the init error of the drive concerned.
void nc_net_GetPlActionIdentAllNcMod(NcList& list);
void nc_net_AcycOpenAllNcMod(NcList& list);

/// Derives the drive's time-outs from how often the bus serves it.
Result<> nc_net_properties_NcMod(NcMod& mod);

}  // namespace kvx10::nc
