/// How far a drive has come with writing a system module into its flash memory.
#pragma once

#include <cstdint>

namespace kvx10::nc {

struct BurnStatus {
  std::uint8_t value = 0;

  /// The new module runs only after a restart.
  constexpr bool burnt() const { return value == 16; }
  constexpr bool failed() const { return (value & 0x80) != 0; }
};

}  // namespace kvx10::nc
