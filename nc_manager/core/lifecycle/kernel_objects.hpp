/// The idle task, its FIFO and the manager's critical sections.
#pragma once

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;

/// Stops at the first that exists already or cannot be created.
Result<> create_kernel_objects(NcList& list);

}  // namespace kvx10::nc
