// The controller's logger, the logbooks of other software, and the profiler's user events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/export.hpp>
#include <kvx10/platform/symbols.hpp>

namespace kvx10::platform {

enum class Severity : std::uint8_t { Fatal = 0, Error = 1, Warning = 2, Information = 3 };

/// Writes one entry. `flags` is 0; `text` is copied, and may be null.
KVX10_EXPORT void ER_write_string(std::uint16_t number, std::uint32_t info, Severity severity,
                                  std::uint8_t flags, const char* text);

/// The application's short forms.
KVX10_EXPORT void ERR_warning(std::uint16_t number, std::uint32_t info);
KVX10_EXPORT void ERRxwarning(std::uint16_t number, std::uint32_t info, const char* text);
KVX10_EXPORT void ERRxfatal(std::uint16_t number, std::uint32_t info, const char* text);

enum class LogbookId : std::uint32_t { None = 0 };

struct LogbookInfo {
  LogbookId ident = LogbookId::None;
  std::uint32_t newest_index = 0;  ///< entries count from 1; 0 while the logbook is empty
};

/// Where the fields of an entry lie in what `_YrLogRead` delivers; the numbers are little-endian.
namespace logbook_entry {
inline constexpr std::size_t text_offset = 16;  ///< 32 bits: the text's place within the data
inline constexpr std::size_t text_length = 20;  ///< 32 bits: 0 without a text
inline constexpr std::size_t event_id = 40;     ///< 32 bits
inline constexpr std::size_t data = 88;         ///< the fixed part, then the text
}  // namespace logbook_entry

namespace symbols {

inline constexpr Symbol<Status(const char* name, LogbookInfo& info)> YrLogGetInfo{"_YrLogGetInfo"};

/// Fails for an entry that does not fit into `buffer`.
inline constexpr Symbol<Status(LogbookId logbook, std::uint32_t index,
                               std::span<std::uint8_t> buffer, std::size_t& length)>
    YrLogRead{"_YrLogRead"};
inline constexpr Symbol<Status(LogbookId logbook, std::uint32_t event_id,
                               std::span<const std::uint8_t> fixed_part, const char* text)>
    YrLogWrite{"_YrLogWrite"};

/// Marks a moment in the profiler's recording.
inline constexpr Symbol<void(std::uint32_t group, std::uint32_t event, const void* data,
                             std::size_t size)>
    UserLogEvent{"_UserLogEvent"};

}  // namespace symbols
}  // namespace kvx10::platform
