/// Reads and changes whether a drive runs its boot loader or its operating system.
///
/// All of it runs in the idle task. The functions for several drives leave their errors in each
/// drive's init error.
#pragma once

#include <cstdint>

#include "network/drives.hpp"

namespace kvx10::nc {

enum class BootChange : std::uint8_t {
  StartUp,         ///< Unless the drive is there already. It shows in the network phase.
  BeforeDownload,  ///< Unless the drive is there already.
  AfterDownload,
};

/// Waits for the drive to appear, and reads its boot state.
Result<> ReadBootState_WithLoop(NcMod& mod);

/// The same for several drives at once; one that is withdrawn meanwhile is no longer waited for.
void ReadBootStateAllNcMod(const Drives& drives);

/// A single request, whatever the node's state.
Result<> ReadBootState_OneTime(NcMod& mod);

/// The first step of a single drive's initialisation; gives it its node number if it needs that.
Result<> ReadBootStateStepFunction(NcMod& mod);

/// Resets the drive or starts its operating system, and waits until it is there.
Result<> ChangeBootState(NcMod& mod, BootState target, BootChange change);

/// Only sends the commands, to one drive after the other. Returns the drives that got one.
Drives ChangeBootStateAllNcMod(const Drives& drives, BootState target, BootChange change);

/// Where the configuration asks for that, has the next reset reach a boot loader, too.
void force_reset_if_configured(NcMod& mod);

/// Resets the drives, and reads the boot state of all participants again if one was reset.
void reset_drives(NcList& list, const Drives& drives, BootChange change);

/// Whether the boot state last read is the expected one.
Result<> test_boot_state(const NcMod& mod, BootState expected);

/// Fails for a drive that has burnt a system module and has not been switched off since.
Result<> TestKorvexResetAfterNcSysDL_NcMod(NcMod& mod);

}  // namespace kvx10::nc
