/// Brings the configured POWERLINK interfaces into use.
#pragma once

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;
struct PlkIfRecord;

/// Idle task: identifies the interface, waits until it is ready and sets up its broadcast block.
Result<> nc_net_if_init(NcList& list, PlkIfRecord& interface);

}  // namespace kvx10::nc
