/// Idle task: starts the software drives and the simulation, and connects the manager to them.
#pragma once

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;
struct NcMod;

/// Logs every time-out that is not the default.
void GDV_NcCfg_SpecialPar_Info(const NcList& list);

/// Once in the manager's life. A failure becomes the init error of the drives that the module runs.
void start_software_drives(NcList& list);

/// What creating the data points is to a real drive.
Result<> connect_software_channels(NcMod& mod);

}  // namespace kvx10::nc
