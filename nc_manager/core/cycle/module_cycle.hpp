/// One NC cycle of a drive: its watchdog, then for each channel its commands and its status.
#pragma once

namespace kvx10::nc {

struct NcMod;

void TK_begin(NcMod& mod);

}  // namespace kvx10::nc
