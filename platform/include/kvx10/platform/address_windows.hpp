// The process-wide table that lets a 32-bit word stand for a 64-bit data address.
//
// A word is a window number (12 bits) and an offset (20 bits). Use it through `Ptr32`.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <kvx10/export.hpp>

namespace kvx10::platform {

inline constexpr unsigned window_offset_bits = 20;
inline constexpr std::uint32_t window_offset_mask = (1U << window_offset_bits) - 1;
inline constexpr std::size_t window_count = std::size_t{1} << (32 - window_offset_bits);

/// The 1 MiB-aligned base of each window; 0 for one that was never issued. The first and the last
/// window are never issued, so neither 0 nor 0xFFFFFFFF is ever a valid word.
KVX10_EXPORT extern std::atomic<std::uintptr_t> window_bases[window_count];

/// The word for an address, always the same one; 0 for null. Opens a window when the address is
/// the first to need it, and ends the process with a message when none is left. No two windows
/// share a base, so a word that decodes to an address is that address's only word: comparing two
/// words compares what they point to, which the library's begin of cycle relies on.
KVX10_EXPORT std::uint32_t encode_address(const volatile void* address) noexcept;

/// The address that a word stands for; null for 0 and for a window that was never issued.
inline void* decode_address(std::uint32_t word) noexcept {
  const auto base = window_bases[word >> window_offset_bits].load(std::memory_order_relaxed);
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return base != 0 ? reinterpret_cast<void*>(base + (word & window_offset_mask)) : nullptr;
}

}  // namespace kvx10::platform
