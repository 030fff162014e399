// The controller's date and time of day.
#pragma once

#include <cstdint>

#include <kvx10/export.hpp>
#include <kvx10/platform/symbols.hpp>

namespace kvx10::platform {

/// A moment as the calendar shows it.
struct DTStructure {
  std::uint16_t year = 0;  ///< in full, such as 2026
  std::uint8_t month = 0;  ///< 1 to 12
  std::uint8_t day = 0;    ///< 1 to 31
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint16_t millisecond = 0;
};

/// A moment counted from the start of 1970.
struct ClockTime {
  std::uint32_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

KVX10_EXPORT Status RtkGetRealTimeClock(DTStructure& now);

namespace symbols {

inline constexpr Symbol<Status(ClockTime& now)> siosClockGetTime{"_siosClockGetTime"};

/// Seconds since 1970 to the calendar, and back.
inline constexpr Symbol<void(std::uint32_t seconds, DTStructure& moment)> DT_TO_DTStructure{
    "DT_TO_DTStructure"};
inline constexpr Symbol<std::uint32_t(const DTStructure& moment)> DTStructure_TO_DT{
    "DTStructure_TO_DT"};

}  // namespace symbols
}  // namespace kvx10::platform
