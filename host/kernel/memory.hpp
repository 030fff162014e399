// The memory that the platform hands out, and takes back at power-off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include <kvx10/host/controller.hpp>
#include <kvx10/platform/status.hpp>

namespace kvx10::host {

class MemoryPool {
 public:
  /// More than any controller has; it keeps a damaged length from exhausting this machine.
  static constexpr std::size_t largest_block = std::size_t{1} << 30;

  /// Zeroed, and starting on a cache line. Every block lies on huge pages where this machine
  /// has them: a controller's kernel maps its memory in few large pages or not at all, and with
  /// pages of 4 KiB the records of 200 axes would need more entries than the TLB has. A large
  /// block gets pages of its own; the smaller ones lie one after the other on shared pages
  /// (`SmallBlocks`), in the order in which they were taken.
  platform::Status allocate(std::size_t size, void*& memory);
  platform::Status free(void* memory);

  [[nodiscard]] MemoryUse use() const { return use_; }

 private:
  /// The pages of the small blocks, handed out one after the other. A freed block is kept whole
  /// for the next block that it is the smallest to hold, and the last one taken returns to the
  /// rest of the pages. Freed blocks are never joined: blocks that come and go in the same sizes
  /// take no new memory, but a block larger than every freed one does.
  class SmallBlocks {
   public:
    struct Taken {
      void* memory = nullptr;  ///< Null when no pages can be mapped.
      std::size_t capacity = 0;
    };

    SmallBlocks() = default;
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;
    ~SmallBlocks();

    /// Zeroed, at least `size` long; `size` is a multiple of a cache line.
    Taken take(std::size_t size);
    void give_back(Taken block);

   private:
    struct Pages {
      void* start;
      std::size_t length;
    };
    std::vector<Pages> pages_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    /// By capacity. A list that has been emptied stays, so that freeing takes no memory again.
    std::map<std::size_t, std::vector<void*>> freed_;
  };

  /// Memory of the small blocks' pages, of pages of its own for a large block, or of the heap.
  class Block {
   public:
    Block(std::size_t size, SmallBlocks& small);
    Block(Block&& other) noexcept;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    Block& operator=(Block&&) = delete;
    ~Block();

    [[nodiscard]] void* memory() const { return memory_; }
    [[nodiscard]] std::size_t size() const { return size_; }

    /// Gives a small block back to the pages that it came from; the destructor frees the others.
    void release(SmallBlocks& small) const;

   private:
    void* memory_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;           ///< The length of its own pages; 0 for any other block.
    std::size_t shared_capacity_ = 0;  ///< The capacity of a block of `SmallBlocks`; else 0.
  };

  SmallBlocks small_blocks_;
  std::unordered_map<const void*, Block> blocks_;
  MemoryUse use_;
};

}  // namespace kvx10::host
