// Parameter sequences: stored lists of writes that the drive replays, one in each cycle.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/bytes.hpp>

#include "runtime/cyclic_list.hpp"

namespace kvx10::gdv {

class ParameterTable;

struct SequenceRunner {
  std::uint32_t index = 0;  ///< Of the running sequence; 0 = idle.
  std::uint16_t record = 0;
  Bytes remaining;
  CycFctElement element;
};

struct ParameterSequences {
  static constexpr std::uint32_t capacity = 10;

  std::array<Bytes, capacity> stored{};     ///< In the pool.
  std::uint32_t transfer_index = 1;         ///< From 1.
  std::array<SequenceRunner, 2> runners{};  ///< Of the axis and of the virtual axis.
};

void add_sequence_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
