/// The commands that write or read a caller's `ParList`.
///
/// An answer and the next request share a cycle, so a list advances by one entry per NC cycle.
/// Where NetCyc serves the drive, it writes most of the entries much faster.
#pragma once

#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;

[[nodiscard]] Progress cmd_par_list_init(NcObj& object);
[[nodiscard]] Progress cmd_par_list_read(NcObj& object);

}  // namespace kvx10::nc
