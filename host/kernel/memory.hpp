// The memory that the platform hands out, and takes back at power-off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include <kvx10/host/controller.hpp>
#include <kvx10/platform/status.hpp>

namespace kvx10::host {

class MemoryPool {
 public:
  /// More than any controller has; it keeps a damaged length from exhausting this machine.
  static constexpr std::size_t largest_block = std::size_t{1} << 30;

  /// Zeroed, and starting on a cache line. A large block lies on huge pages where this machine
  /// has them: a controller's kernel maps its memory in few large pages or not at all, and with
  /// pages of 4 KiB the records of 200 axes would need more entries than the TLB has.
  platform::Status allocate(std::size_t size, void*& memory);
  platform::Status free(void* memory);

  [[nodiscard]] MemoryUse use() const { return use_; }

 private:
  /// Memory of the heap, or pages of its own for a large block.
  class Block {
   public:
    explicit Block(std::size_t size);
    Block(Block&& other) noexcept;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    Block& operator=(Block&&) = delete;
    ~Block();

    [[nodiscard]] void* memory() const { return memory_; }
    [[nodiscard]] std::size_t size() const { return size_; }

   private:
    void* memory_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  ///< The length of its own pages; 0 for memory of the heap.
  };

  std::unordered_map<const void*, Block> blocks_;
  MemoryUse use_;
};

}  // namespace kvx10::host
