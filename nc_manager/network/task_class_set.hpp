/// Task classes as a set, and how their cycles relate.
#pragma once

#include <cstdint>

namespace kvx10::nc {

class TaskClassSet {
 public:
  constexpr void add(std::uint8_t task_class) { bits_ |= 1U << task_class; }
  constexpr bool has(std::uint8_t task_class) const { return (bits_ >> task_class & 1U) != 0; }

 private:
  std::uint32_t bits_ = 0;
};

/// Whether the longer of two cycles is a whole multiple of the shorter.
constexpr bool cycles_fit(std::uint32_t a_us, std::uint32_t b_us) {
  return a_us != 0 && b_us != 0 && (a_us % b_us == 0 || b_us % a_us == 0);
}

}  // namespace kvx10::nc
