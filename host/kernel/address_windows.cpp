#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <kvx10/platform/address_windows.hpp>

namespace kvx10::platform {

constinit std::atomic<std::uintptr_t> window_bases[window_count]{};

namespace {

constexpr std::uint16_t no_window = 0;
constexpr std::uint16_t last_usable_window = window_count - 2;

/// Window numbers by the hash of their base, with linear probing. It is at most half full and
/// entries never leave it, so a search needs no lock.
constexpr unsigned index_bits = 13;
constexpr std::size_t index_size = std::size_t{1} << index_bits;
constinit std::atomic<std::uint16_t> window_index[index_size]{};

constinit std::mutex opening;
constinit std::uint16_t windows_issued = 0;

struct Probe {
  std::size_t slot;
  std::uint16_t window;  ///< `no_window` when the search ended at the free `slot`.
};

Probe find(std::uintptr_t base) {
  constexpr std::uint64_t golden_ratio = 0x9E3779B97F4A7C15;
  std::size_t slot = (base >> window_offset_bits) * golden_ratio >> (64 - index_bits);
  for (;; slot = (slot + 1) % index_size) {
    const std::uint16_t window = window_index[slot].load(std::memory_order_acquire);
    if (window == no_window || window_bases[window].load(std::memory_order_relaxed) == base) {
      return {slot, window};
    }
  }
}

std::uint16_t open_window(std::uintptr_t base) {
  const std::scoped_lock lock{opening};
  const Probe probe = find(base);
  if (probe.window != no_window) return probe.window;
  if (windows_issued == last_usable_window) {
    std::fputs("kvx10: all address windows are in use; Ptr32 spans 4094 MiB of addresses\n",
               stderr);
    std::abort();
  }
  const std::uint16_t window = ++windows_issued;
  window_bases[window].store(base, std::memory_order_relaxed);
  window_index[probe.slot].store(window, std::memory_order_release);
  return window;
}

}  // namespace

std::uint32_t encode_address(const volatile void* address) noexcept {
  const auto bits = reinterpret_cast<std::uintptr_t>(address);
  const auto base = bits & ~std::uintptr_t{window_offset_mask};
  if (base == 0) return 0;  // No object lies in the first MiB of a process.
  std::uint32_t window = find(base).window;
  if (window == no_window) window = open_window(base);
  return window << window_offset_bits | static_cast<std::uint32_t>(bits - base);
}

}  // namespace kvx10::platform
