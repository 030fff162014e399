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

  // The counter of the last frame taken is the exchange's (`Exchange::cyclic_data_counter`).
  std::uint32_t online_record = 0;
  std::array<CyclicTarget, to_drive_capacity> to_drive{};  ///< Ends at the first unbound entry.
  std::array<FromDriveRecord, record_count> from_drive{};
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
