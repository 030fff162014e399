// Cyclic user data: every new frame to the drive writes a list of parameters, and is answered in
// the same cycle by a frame with one of eight records of variables.
#pragma once

#include <array>
#include <cstdint>

#include "parameters/sources.hpp"
#include "runtime/cyclic_list.hpp"

namespace kvx10::gdv {

struct FromDriveRecord {
  static constexpr std::uint32_t capacity = 12;

  struct Entry {
    WordPointer variable;
    std::uint8_t size = 0;  ///< In bytes; 0 ends the record.
  };
  std::array<Entry, capacity> entries{};
};

/// A parameter of the list to the drive, and where its value lies among the values of a frame,
/// which the entries before it decide; both are set together, so that a frame is read without a
/// look at the parameter's row.
struct ToDriveEntry {
  CyclicTarget target;  ///< Empty while unbound.
  std::uint8_t offset = 0;
  std::uint8_t size = 0;  ///< 1, 2 or 4 bytes.
};

/// Stops the axis when no new frame arrives.
struct LifeSignMonitor {
  std::int32_t time_us = 0;  ///< 0 = off.
  std::int64_t elapsed_us = 0;
  std::uint32_t seen_counter = 0;
  CycFctElement element;
};

struct CyclicData {
  static constexpr std::uint32_t record_count = 8;
  static constexpr std::uint32_t to_drive_capacity = 10;

  // What the cycle reads comes first, on one line: the record that it packs, how many entries each
  // record and the list to the drive have (so that it looks into a record or the list only when
  // there is something to do), and the first entries of the first record. The counter of the last
  // frame taken is the exchange's (`Exchange::cyclic_data_counter`).
  std::uint32_t online_record = 0;
  /// The entries before the first that ends its record.
  std::array<std::uint8_t, record_count> from_drive_lengths{};
  /// The entries of `to_drive` before the first unbound one.
  std::uint8_t to_drive_length = 0;
  /// Where the list to the drive is the record index alone, as is a list that writes no other
  /// value, the size of the index, which then leads the frame's values, so that the cycle takes it
  /// without a look at the list; 0 for any other list.
  std::uint8_t record_index_size = 0;
  std::array<FromDriveRecord, record_count> from_drive{};
  std::array<ToDriveEntry, to_drive_capacity> to_drive{};  ///< Ends at the first unbound entry.
  LifeSignMonitor life_sign;

  // The entries that are being configured.
  std::uint32_t to_drive_index = 0;
  std::uint32_t from_drive_record = 0;
  std::uint32_t from_drive_index = 0;
};

void msg_cyclic_data_todrv(GdvAxis& axis);
void msg_cyclic_data_frdrv(GdvAxis& axis);

void add_cyclic_data_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
