// The drive's cycle time T, in the forms that the cycle needs.
#pragma once

#include <cstdint>
#include <limits>

namespace kvx10::gdv {

struct CycleTime {
  constexpr explicit CycleTime(std::uint32_t cycle_us)
      : us{cycle_us},
        seconds{static_cast<float>(cycle_us / 1000000.0)},
        squared{seconds * seconds},
        inverse{1.0f / seconds} {}

  /// In units/s. A higher speed would cover more than 31 bits in a cycle.
  constexpr float max_speed() const {
    return static_cast<float>(std::numeric_limits<std::int32_t>::max() / double{seconds});
  }

  std::uint32_t us;
  float seconds;
  float squared;  ///< T * T: turns units/s² into units per cycle².
  float inverse;  ///< 1 / T.
};

}  // namespace kvx10::gdv
