// Virtual time, and the task classes that divide it.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace kvx10::host {

/// A span of virtual time, or a moment counted from power-on.
using Duration = std::chrono::microseconds;

/// One of the controller's cyclic task classes: 1, the most urgent, to 8.
struct TaskClass {
  std::uint8_t number = 0;

  friend constexpr auto operator<=>(TaskClass, TaskClass) = default;
};

}  // namespace kvx10::host
