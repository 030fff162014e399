// Turns the value of an event input into events.
#pragma once

#include <cstdint>
#include <utility>

namespace kvx10::gdv {

/// Compares each value that it is shown with the one before.
struct EdgeDetector {
  /// From 0 to anything else. A change between two values that are not 0 is no edge.
  bool rose(std::int32_t value) { return std::exchange(last, value) == 0 && value != 0; }

  bool changed(std::int32_t value) { return std::exchange(last, value) != value; }

  std::int32_t last = 0;
};

}  // namespace kvx10::gdv
