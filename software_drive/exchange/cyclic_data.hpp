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

  // What the cycle reads of them in every frame is the exchange's (`Exchange::cyclic_data`), on
  // the line that every cycle reads; how many entries each record and the list to the drive have,
  // and the first entries of the first record, which the cycle reads when a record or the list has
  // entries, come first.
  /// The entries before the first that ends its record.
  std::array<std::uint8_t, record_count> from_drive_lengths{};
  /// The entries of `to_drive` before the first unbound one.
  std::uint8_t to_drive_length = 0;
  std::array<FromDriveRecord, record_count> from_drive{};
  std::array<ToDriveEntry, to_drive_capacity> to_drive{};  ///< Ends at the first unbound entry.
  LifeSignMonitor life_sign;

  // The entries that are being configured.
  std::uint32_t to_drive_index = 0;
  std::uint32_t from_drive_record = 0;
  std::uint32_t from_drive_index = 0;
  /// The exchange's monitor slot that the next monitor ParID binds (`Exchange::monitors`).
  std::uint32_t monitor_index = 0;
};

/// What the cycle reads of the cyclic data in every frame. The cyclic data keep it whenever the
/// list to the drive, the record in use or that record's entries change.
struct CyclicDataHead {
  /// Where the list to the drive is the record index alone, as is a list that writes no other
  /// value, the size of the index, which then leads the frame's values, so that the cycle takes it
  /// without a look at the list; 0 for any other list.
  std::uint8_t record_index_size = 0;
  /// The record that the cycle packs.
  std::uint8_t online_record = 0;
  /// The number of entries of that record (`CyclicData::from_drive_lengths`), so that the cycle
  /// looks into the record only when it has some.
  std::uint8_t online_length = 0;
};

void msg_cyclic_data_todrv(GdvAxis& axis);
void msg_cyclic_data_frdrv(GdvAxis& axis);

void add_cyclic_data_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
