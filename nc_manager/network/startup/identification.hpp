/// Finds out what a drive is and which system software it holds, over its acyclic channel.
#pragma once

#include <cstdint>

#include <kvx10/par_id.hpp>

#include "network/download/system_module.hpp"
#include "network/drives.hpp"
#include "network/startup/korvex_ids.hpp"

namespace kvx10::nc {

/// The drive's record of `ParId::BootLoaderModule` or `ParId::OperatingSystemModule`.
SysModData& system_module_data(NcMod& mod, ParId module);

/// Reads the identification block, which describes the hardware and both system modules.
Result<> read_korvex_ident_data(NcMod& mod);

/// Reads the data of one system module, as a drive without that block gives them.
Result<> read_drv_sysmod_dat(NcMod& mod, ParId module);

/// Identifies such a drive by both its modules.
Result<> identify_by_system_modules(NcMod& mod);

/// Closes whatever data block an interrupted transfer has left open.
Result<> abort_drv_block_access(NcMod& mod);

/// Identifies a software drive or a simulated drive by the module that runs it.
void GDV_Node_InitNcSysModDat(NcMod& mod, std::uint16_t version, Bytes module_image);

/// Traces when a module was last changed, if its description can be read.
void trace_module_date(NcMod& mod, TraceScope scope, Bytes module_image);

void trace_module_hardware(NcMod& mod, const SysModHardware& hardware);

/// Once the KORVEX ID is known: decides which channels exist, and tells the objects on the others.
void init_ncmod_max_channel(NcMod& mod);

/// Whether the drive has an operating system, and a PDO mapping, that the manager can work with.
Result<> check_operating_system(NcMod& mod);

}  // namespace kvx10::nc
