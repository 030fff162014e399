// The packed date and time of module headers and of drive parameters of the date type.
#pragma once

#include <array>
#include <cstdint>

namespace kvx10 {

struct NcDateTime {
  std::uint16_t year = 0;  ///< in full, such as 2026
  std::uint8_t month = 0;  ///< 1 to 12
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;

  constexpr bool operator==(const NcDateTime&) const = default;
};

/// 40 bits, the most significant first: year 7, month 4, day 5, hour 5, minute 6, second 6,
/// hundredths 7. It covers the years 1990 to 2089.
struct DateTimeT5 {
  std::array<std::uint8_t, 5> bytes{};

  static constexpr DateTimeT5 pack(const NcDateTime& time) {
    const int year = time.year - 1900 < 128 ? time.year - 1900 : time.year - 2000;
    const auto low_byte = [](int value) { return static_cast<std::uint8_t>(value); };
    return {{low_byte(2 * year + time.month / 8), low_byte(32 * time.month + time.day),
             low_byte(8 * time.hour + time.minute / 8),
             low_byte(32 * time.minute + time.second / 2),
             low_byte(128 * time.second + time.hundredths)}};
  }

  constexpr NcDateTime unpack() const {
    std::uint64_t bits = 0;
    for (const std::uint8_t byte : bytes) bits = bits << 8U | byte;
    const auto field = [bits](unsigned shift, unsigned width) {
      return static_cast<std::uint8_t>(bits >> shift & ((1U << width) - 1));
    };
    const int year = field(33, 7);
    return {.year = static_cast<std::uint16_t>(year < 90 ? 2000 + year : 1900 + year),
            .month = field(29, 4),
            .day = field(24, 5),
            .hour = field(19, 5),
            .minute = field(13, 6),
            .second = field(7, 6),
            .hundredths = field(0, 7)};
  }

  constexpr bool operator==(const DateTimeT5&) const = default;
};
static_assert(sizeof(DateTimeT5) == 5 && alignof(DateTimeT5) == 1);

}  // namespace kvx10
