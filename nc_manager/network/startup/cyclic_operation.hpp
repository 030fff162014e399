/// Sets up the cyclic traffic with a drive, and the few parameters that every drive needs for it.
#pragma once

#include "network/drives.hpp"

namespace kvx10::nc {

/// Binds the channels' buffers to the drive's frames. For a drive in its boot loader that is only
/// the first channel's parameter slot and status.
Result<> NetworkInit_InitCyclicPlkOperation(NcMod& mod);

/// Forgets what the manager has last seen of the drive and sent to it.
void NetworkInit_InitNcManDefaultValues(NcMod& mod);

/// Sends the default parameters to one drive, over its acyclic channel.
Result<> NetworkInit_InitKorvexDefaultValues(NcMod& mod);

/// Sends them to all participants at once, over their cyclic slots.
void BootCycPar_InitKorvexDefaultValues_AllNcMod(NcList& list);

}  // namespace kvx10::nc
