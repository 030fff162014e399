/// Reads what a drive is made of: its base unit, its plug-in modules and its motors.
///
/// The results go into the module's record, its objects' structures, the network trace and the
/// platform's hardware tree. A failed read is entered as an error and never stops the start-up.
#pragma once

namespace kvx10::nc {

struct NcList;
struct NcMod;

/// Idle task: all participants of the basis initialisation at once.
void KvxHwInfo_AllNcMod(NcList& list);

/// Idle task: one drive.
void KvxHwInfo_NcMod(NcMod& mod);

/// Takes the summary out of the structures of the drive's objects.
void delete_kvx_hw_inf_nc_mod(NcMod& mod);

/// Idle task: reads the EPROMs of all running drives once more, only for the network trace.
void rzt_read_drive_hw_info_all_ncmod(NcList& list);

}  // namespace kvx10::nc
