/// Memory that the manager keeps for as long as the controller runs.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>

#include <kvx10/platform/memory.hpp>

namespace kvx10::nc {

/// Makes `array` refer to `count` new, value-initialised elements in the platform's shared memory.
/// Returns the platform's status; after a failure `array` is empty.
template <class T>
[[nodiscard]] platform::Status allocate_array(std::span<T>& array, std::size_t count) {
  static_assert(std::is_trivially_destructible_v<T>, "the memory is never given back");
  array = {};
  if (count == 0) return platform::status::ok;

  // A record that keeps what a cycle touches on cache lines of its own asks for more than the
  // platform's alignment. The memory is never given back, so its start simply moves up.
  constexpr std::size_t slack = alignof(T) > alignof(std::max_align_t) ? alignof(T) - 1 : 0;
  std::size_t size = count * sizeof(T) + slack;
  void* memory = nullptr;
  const platform::Status status = platform::SM_malloc(size, memory);
  if (status != platform::status::ok) return status;
  std::align(alignof(T), count * sizeof(T), memory, size);
  array = {static_cast<T*>(memory), count};
  std::uninitialized_value_construct(array.begin(), array.end());
  return platform::status::ok;
}

/// The same for one record; null when there is no memory.
template <class T>
[[nodiscard]] T* allocate() {
  std::span<T> one;
  return allocate_array(one, 1) == platform::status::ok ? one.data() : nullptr;
}

}  // namespace kvx10::nc
