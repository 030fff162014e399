// CRC-32 (IEEE 802.3), which protects the retained endless-position records.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/bytes.hpp>

namespace kvx10 {

namespace detail {

inline constexpr auto crc32_table = [] {
  constexpr std::uint32_t reflected_polynomial = 0xEDB88320;
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t byte = 0; byte < table.size(); ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ ((crc & 1) != 0 ? reflected_polynomial : 0);
    table[byte] = crc;
  }
  return table;
}();

}  // namespace detail

[[nodiscard]] constexpr std::uint32_t crc32(Bytes data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const std::uint8_t byte : data) crc = (crc >> 8) ^ detail::crc32_table[(crc ^ byte) & 0xFF];
  return ~crc;
}

}  // namespace kvx10
