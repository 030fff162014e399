/// Has a drive initialised again when it comes back, or when an action asks for it.
#pragma once

namespace kvx10::nc {

struct NcMod;

/// NC task, every cycle. Returns at once for a drive that is running undisturbed.
void TK_begin_net_init(NcMod& mod);

/// Shows in the drive's axes, ahead of the NC task, that an initialisation has been asked for.
void SetAxObjectUserStatus_NETPHASE_INIT_STARTED(NcMod& mod);

}  // namespace kvx10::nc
