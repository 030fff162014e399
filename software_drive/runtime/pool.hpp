// The memory for everything that the drive creates while it runs: function blocks, data blocks,
// parameter sequences and cam profiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace kvx10::gdv {

class KernelServices;

/// A first-fit heap in segments of equal size. It grows by a segment when a request does not fit
/// and never shrinks. Blocks are aligned to 8.
class Pool {
 public:
  static constexpr std::size_t max_segment_size = std::size_t{1} << 20;

  /// Takes the first segment. Without it, every request fails.
  bool init(KernelServices& services, std::size_t segment_size);

  /// Zero-filled. Null for 0 bytes, for more than a segment, and when memory has run out.
  void* allocate(std::size_t size);

  /// `count` zero-filled elements, or an empty span.
  template <class T>
  std::span<T> allocate_array(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);
    void* memory = count <= max_segment_size ? allocate(count * sizeof(T)) : nullptr;
    return memory ? std::span{static_cast<T*>(memory), count} : std::span<T>{};
  }

  /// Does nothing for null.
  static void free(const void* block);

 private:
  struct Block;
  struct Segment;

  Segment* new_segment();
  static Block* first_fit(Segment& segment, std::uint32_t size);

  KernelServices* services_ = nullptr;
  Segment* first_ = nullptr;
  std::uint32_t segment_size_ = 0;
};

}  // namespace kvx10::gdv
