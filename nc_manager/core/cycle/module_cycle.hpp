/// One NC cycle of a drive: its watchdog, then for each channel its commands and its status.
#pragma once

namespace kvx10::nc {

struct NcList;
struct NcMod;

/// `list` is the drive's own, which the caller has at hand.
void TK_begin(NcList& list, NcMod& mod);

}  // namespace kvx10::nc
