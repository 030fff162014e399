/// Packs a switch per byte, as the axis structure has them, into the bits that a drive wants.
#pragma once

#include <cstdint>
#include <initializer_list>

#include <kvx10/axis/parameters.hpp>

namespace kvx10::nc {

/// The first value becomes bit 0.
constexpr std::uint8_t bits_of(std::initializer_list<bool> values) {
  unsigned bits = 0;
  unsigned position = 0;
  for (const bool value : values) bits |= unsigned{value} << position++;
  return static_cast<std::uint8_t>(bits);
}

template <class T, class Test>
constexpr std::uint8_t bits_of(const PerInput<T>& inputs, Test test) {
  return bits_of({test(inputs.reference_switch), test(inputs.positive_end_switch),
                  test(inputs.negative_end_switch), test(inputs.trigger_1),
                  test(inputs.trigger_2)});
}

}  // namespace kvx10::nc
