/// Downloads cam profiles to many drives side by side, outside the idle task.
#pragma once

#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcList;
struct NcObj;

/// NC task: one cycle of the download `part.drive_channel().part.transfer`. It reports its errors
/// and its outcome itself; once it has ended, the caller frees the command and the transfer record.
[[nodiscard]] Progress transfer_cam_parallel(NcObj& part);

/// At the end of every NC cycle: drives the downloads to real drives, if any is running.
void transfer_cam_parallel_control(NcList& list);

}  // namespace kvx10::nc
