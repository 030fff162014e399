/// Downloads cam profiles to many drives side by side, outside the idle task.
#pragma once

#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcList;
struct NcObj;

/// Phase 1: installs the task that works off the downloads to real drives, if they are to run in
/// parallel. False, after a log entry, when that fails.
[[nodiscard]] bool configure_cam_transfer(NcList& list);

/// NC task: one cycle of the download `part.drive_channel().part.transfer`. At its end the request
/// is marked as done, or the command's error record says why not.
[[nodiscard]] Progress transfer_cam_parallel(NcObj& part);

/// At the end of every NC cycle and of every tick of NetCyc's own task:
/// drives the downloads to real drives, if any is running.
void transfer_cam_parallel_control(NcList& list);

}  // namespace kvx10::nc
