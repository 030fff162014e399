/// The platform's ticks of 10 ms, in which the slow paths count their time-outs.
#pragma once

#include <cstdint>

#include <kvx10/platform/anchor.hpp>
#include <kvx10/platform/kernel.hpp>

namespace kvx10::nc {

/// Wraps, so compare only differences.
inline std::uint32_t current_ticks() { return platform::GetRpsAnchorAddress(0)->tick_counter; }

/// Suspends the calling task. With 0 it only lets the other tasks and the time go on.
inline void nc_wait_ticks(std::uint32_t ticks) {
  platform::RtkSleepTaskUsec(ticks * platform::tick_length_us);
}

}  // namespace kvx10::nc
