// Memory on huge pages. A controller's kernel maps its memory in a few large pages or not at all;
// with pages of 4 KiB the records of many axes would need more entries than the TLB has, and
// would fall on the sets of the cache as the pages happen to lie.
#pragma once

#include <cstddef>
#include <new>

#include <kvx10/export.hpp>

namespace kvx10::host {

/// The length of a huge page, in bytes.
inline constexpr std::size_t huge_page = std::size_t{2} << 20;

/// Zeroed pages of `length` bytes, a multiple of `huge_page`, that start on a huge page, with the
/// kernel's advice to back them by huge pages (only advice: without them the pages work as well).
/// Null when no pages can be mapped.
KVX10_EXPORT void* map_huge_pages(std::size_t length);
/// Gives back `pages` of `map_huge_pages`, with the `length` that they were mapped with.
KVX10_EXPORT void unmap_huge_pages(void* pages, std::size_t length);

/// Puts a container's elements on huge pages of their own, as a controller holds the variables
/// of an application's programs.
template <class T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <class U>
  explicit HugePageAllocator(const HugePageAllocator<U>& /*other*/) {}

  T* allocate(std::size_t count) {
    void* const pages = map_huge_pages(length_of(count));
    if (pages == nullptr) throw std::bad_alloc{};
    return static_cast<T*>(pages);
  }
  void deallocate(T* memory, std::size_t count) { unmap_huge_pages(memory, length_of(count)); }

  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) = default;

 private:
  static std::size_t length_of(std::size_t count) {
    return (count * sizeof(T) + huge_page - 1) / huge_page * huge_page;
  }
};

}  // namespace kvx10::host
