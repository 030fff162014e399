/// Waits for a drive whose operating system has just started to become usable.
///
/// A wait that times out leaves a warning in the drive's objects, and the start-up goes on.
#pragma once

#include <cstdint>

#include "network/drives.hpp"
#include "network/polling.hpp"

namespace kvx10::nc {

inline constexpr Ticks synchronisation_timeout = ticks_of_seconds(10);
inline constexpr Ticks parameter_enable_timeout = ticks_of_seconds(90);

/// The bits of `ParId::GeneralStatus` that matter to the start-up.
namespace general_status {
inline constexpr std::uint32_t network_ready = 0x01;
inline constexpr std::uint32_t parameters_disabled = 0x10;
inline constexpr std::uint32_t encoder_initialising = 0x20;
}  // namespace general_status

/// Keeps the general status just read, and traces it if one of the `watched` bits has changed.
void note_general_status(NcMod& mod, std::uint32_t status, std::uint32_t watched = ~0U,
                         Addressee reader = {});

bool is_synchronous(const NcMod& mod);

/// Until the network exchanges cyclic frames with the drives.
void WaitPlkCycCommEnable(const Drives& drives);

/// Until the drives' cycles are locked to the network's.
void WaitDriveSynchron(const Drives& drives);

/// Until the drive takes parameters. Fails only when its status cannot be read.
Result<> WaitNcSysParEnable(NcMod& mod,
                            const Deadline& deadline = Deadline{parameter_enable_timeout});
void WaitNcSysParEnableAllNcMod(NcList& list);

}  // namespace kvx10::nc
