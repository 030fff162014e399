// Interpolates a value that is sampled once a cycle to the moment of a time-stamped edge.
#pragma once

#include <cstdint>

#include <kvx10/arithmetic.hpp>

#include "axis.hpp"

namespace kvx10::gdv {

class EdgeTime {
 public:
  /// The moment `delay_us` after the system time `time_us`.
  EdgeTime(const GdvAxis& axis, std::uint32_t time_us, std::int32_t delay_us)
      : from_now_us_{static_cast<float>(
            wrapping_add(static_cast<std::int32_t>(time_us - axis.kernel.time_us), delay_us))},
        cycle_us_{static_cast<float>(axis.cycle.us)} {}

  /// Where a position was at that moment, if it has moved evenly since the cycle before.
  std::int32_t position(std::int32_t present, std::int32_t previous) const {
    const auto step = static_cast<float>(wrapping_sub(present, previous));
    return wrapping_add(present, saturate(step * from_now_us_ / cycle_us_));
  }

 private:
  float from_now_us_;
  float cycle_us_;
};

}  // namespace kvx10::gdv
