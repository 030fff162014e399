/// Sends each drive channel its initial parameters: first its table in the configuration module,
/// then the XML tables that its objects name in the deployment.
///
/// An error goes into the object concerned and never fails the start-up.
#pragma once

#include "network/drives.hpp"

namespace kvx10::nc {

/// Idle task. All channels of all the drives are served at the same time.
void KvxParInit_transfer_par(const Drives& drives);

}  // namespace kvx10::nc
