/// The manager's entries in the controller's logger.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <kvx10/platform/logger.hpp>

namespace kvx10::nc {

using platform::Severity;

/// The numbers of the entries. A start that fails is also logged under its `NcStatus`.
enum class LogNumber : std::uint16_t {
  ConfigurationError = 10550,
  ConfigurationInfo = 10551,
  Error = 10560,
  Notice = 10561,
  MissingFunction = 10760,
};

/// The text of the entries that are about the manager as a whole.
inline constexpr std::string_view manager_log_name = "KVX10MAN";

/// A short text, made without allocating. It converts to a `std::string_view` of itself.
struct FormattedText {
  std::array<char, 160> characters{};

  const char* c_str() const { return characters.data(); }
  operator std::string_view() const { return c_str(); }  // NOLINT(google-explicit-constructor)
};

[[gnu::format(printf, 1, 2)]] FormattedText formatted(const char* format, ...);

void log_entry(LogNumber number, std::uint32_t info, Severity severity, std::string_view text);

inline void log_error(std::string_view text, std::uint32_t info = 0) {
  log_entry(LogNumber::Error, info, Severity::Error, text);
}
inline void log_warning(std::string_view text, std::uint32_t info = 0) {
  log_entry(LogNumber::Notice, info, Severity::Warning, text);
}
inline void log_info(std::string_view text, std::uint32_t info = 0) {
  log_entry(LogNumber::Notice, info, Severity::Information, text);
}

}  // namespace kvx10::nc
