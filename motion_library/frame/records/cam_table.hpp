// What the drive channel holds under each cam index, as far as the library has loaded it.
#pragma once

#include <array>
#include <cstdint>

namespace kvx10::mc {

/// One cam index of the drive. Filled when a download has succeeded, and kept over drive restarts:
/// a drive that has restarted holds the profile again only once it is transferred again.
struct CamTableSlot {
  /// The data object's name, terminated; see `CamTable::from_memory` and `CamTable::empty`.
  std::array<char, 13> name{};
  bool periodic = false;            ///< As the block that loaded it was told.
  bool reserved = false;            ///< A table selection transfers into it; the name is its own.
  std::uint32_t master_period = 0;  ///< Of a profile from memory only.
  std::int32_t slave_period = 0;    ///< Likewise.
};

/// The cam table of a drive channel, shared by its axis and its virtual axis.
struct CamTable {
  static constexpr char empty = 0;        ///< The first name byte of a slot that holds nothing.
  static constexpr char from_memory = 1;  ///< Of one loaded from memory; it keeps the periods.

  std::uint8_t lock = 0;  ///< Held while a slot is chosen and reserved.
  std::array<CamTableSlot, 20> slots{};

  /// Cam index 1 to 20.
  [[nodiscard]] CamTableSlot& at(std::uint16_t index) { return slots[index - 1U]; }
  [[nodiscard]] const CamTableSlot& at(std::uint16_t index) const { return slots[index - 1U]; }
};

}  // namespace kvx10::mc
