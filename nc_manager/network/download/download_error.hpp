/// Why a download of system software has failed.
#pragma once

#include <cstdint>
#include <optional>

#include "core/errors/result.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {

struct DownloadError {
  ErrorCode number{};
  std::uint8_t node = 0;  ///< Of the drive concerned; 0 when it is none in particular.
  /// The error of the request that failed. Without one it holds only the information of `number`.
  ErrorRecord cause;
};

/// Nothing on success.
using DownloadFailure = std::optional<DownloadError>;

inline DownloadError download_error(ErrorCode number, const NcMod& drive, std::uint32_t info = 0) {
  return {number, drive.node, {.info = info}};
}

/// The failure, if any, of a request to a drive.
inline DownloadFailure on_failure(const Result<>& request, ErrorCode number, const NcMod& drive) {
  if (request) return std::nullopt;
  return DownloadError{number, drive.node, request.error()};
}

void log_download_error(const DownloadError& error);

/// Tells every drive's objects that the download has failed, and those concerned why.
void enter_download_error(NcList& list, ErrorCode download_failed, const DownloadError& error);

void WriteBsDlErrRecAllNcMod(NcList& list, const ErrorRecord& record);

}  // namespace kvx10::nc
