/// Phase 0: builds the records through which the software drives and the simulation are bound.
/// A function that returns false has logged why.
#pragma once

#include <span>

#include "network/coupling/state.hpp"
#include "network/software_drive/state.hpp"

namespace kvx10::nc {

struct NcList;

/// `blocks` has a record for each software-drive interface.
[[nodiscard]] bool init_software_drive_records(NcList& list, std::span<MnPresRecord> blocks);

/// Decides which channels simulate their motor, and hands those on POWERLINK to the simulation.
/// `blocks` has a record for each POWERLINK interface.
[[nodiscard]] bool Init_SIM_NcCfg(NcList& list, std::span<MnPresRecord> blocks);

}  // namespace kvx10::nc
