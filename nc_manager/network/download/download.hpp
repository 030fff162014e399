/// Brings the system software of drives up to the versions that the controller carries.
#pragma once

#include <cstdint>

#include <kvx10/error_code.hpp>

namespace kvx10::nc {

struct NcList;
struct NcMod;

struct SystemSoftware {
  const char* module_name;
  std::uint8_t kind;  ///< As the network trace shows it.
  ErrorCode not_a_system_module;
  ErrorCode download_failed;
};

inline constexpr SystemSoftware boot_loader_software{"kvx10bsl", 1, ErrorCode::BsLoaderModuleEmpty,
                                                     ErrorCode::BsLoaderDownloadFailed};
inline constexpr SystemSoftware operating_system_software{
    "kvx10sys", 2, ErrorCode::SystemModuleEmpty, ErrorCode::SystemDownloadFailed};

/// Idle task: downloads, burns and verifies the software in `target`, or without one in all drives,
/// where they hold something else. A module that the controller lacks is no failure.
///
/// A failure is logged; that of a download to all drives is also entered into their objects.
[[nodiscard]] bool sysmod_RPS_dl(NcList& list, const SystemSoftware& software,
                                 NcMod* target = nullptr);

}  // namespace kvx10::nc
