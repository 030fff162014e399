/// The KORVEX ID, a drive's hardware generation.
#pragma once

#include <cstdint>

#include <kvx10/nc_object.hpp>

namespace kvx10::nc::korvex_ids {

inline constexpr std::uint8_t first_generation = 1;
inline constexpr std::uint8_t first_with_two_channels = 5;
inline constexpr std::uint8_t first_with_three_channels = 12;  ///< These need a PDO mapping.
inline constexpr std::uint8_t software_drive = software_drive_korvex_id;
inline constexpr std::uint8_t simulated_drive = simulated_drive_korvex_id;
inline constexpr std::uint8_t unknown = 255;

}  // namespace kvx10::nc::korvex_ids
