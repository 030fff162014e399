/// The two phases in which the loader starts the manager.
///
/// A problem that leaves the records usable does not abort a phase. It becomes the start-up error,
/// which every axis then shows, and the network stays down.
#pragma once

#include <cstdint>
#include <string_view>

#include <kvx10/nc_status.hpp>

#include "core/platform/log.hpp"

namespace kvx10::nc {

enum class PhaseOutcome : std::uint8_t {
  Done,
  Aborted,        ///< The reason has been logged.
  NothingToStart  ///< Likewise, but it deserves only a warning.
};

/// Phase 0: reads the configuration, lays out and publishes the records, and creates the idle task.
[[nodiscard]] PhaseOutcome nc_man_init_sys1();

/// Phase 1: installs the cyclic tasks, whose first cycles then have the network brought up.
[[nodiscard]] PhaseOutcome nc_man_init_sys2();

/// Logs a failure of the start under the number of its status.
inline void log_start_failure(NcStatus status, std::uint32_t info,
                              Severity severity = Severity::Error) {
  log_entry(static_cast<LogNumber>(status), info, severity, manager_log_name);
}

/// Compares runtime versions such as "V282": the digits count first, then the letter.
[[nodiscard]] bool YR_has_min_version(std::string_view version, std::string_view minimum);

}  // namespace kvx10::nc
