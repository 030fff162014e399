// The drive's cycle time T, in the forms that the cycle needs.
#pragma once

#include <cstdint>

namespace kvx10::gdv {

struct CycleTime {
  constexpr explicit CycleTime(std::uint32_t cycle_us)
      : us{cycle_us},
        seconds{static_cast<float>(cycle_us / 1000000.0)},
        squared{seconds * seconds},
        inverse{1.0f / seconds} {}

  std::uint32_t us;
  float seconds;
  float squared;  ///< T * T: turns units/s² into units per cycle².
  float inverse;  ///< 1 / T.
};

}  // namespace kvx10::gdv
