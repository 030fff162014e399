/// The stored data blocks that a drive gets when its network is initialised.
#pragma once

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcMod;

/// Downloads every data-block module that names the drive's node number, whatever its interface.
/// Does nothing while the system-download flag is clear.
Result<> transfer_dbl_mod_dat(NcMod& mod);

}  // namespace kvx10::nc
