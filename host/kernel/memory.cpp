#include "kernel/memory.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <kvx10/host/pages.hpp>
#include <kvx10/platform/memory.hpp>

#include "runtime/runtime.hpp"

namespace kvx10::host {
namespace {

constexpr std::size_t cache_line = 64;

/// From this size on a block gets huge pages of its own; a smaller one would waste most of one.
constexpr std::size_t least_mapped_block = huge_page / 2;

/// Under the address sanitizer a small block comes from the heap, whose redzone behind each
/// block catches a module that overruns it; blocks side by side on shared pages have none.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool small_blocks_share_pages = false;
#else
constexpr bool small_blocks_share_pages = true;
#endif

constexpr std::size_t rounded_up(std::size_t size, std::size_t unit) {
  return (size + unit - 1) / unit * unit;
}

/// Under the address sanitizer the pages behind a mapped block's end count as no object's, as
/// the heap's redzone does behind a block of the heap: a module that overruns its block is
/// caught, and `MEM_readable` refuses them.
void hide_tail([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t size,
               [[maybe_unused]] std::size_t mapped) {
#if defined(__SANITIZE_ADDRESS__)
  __asan_poison_memory_region(static_cast<char*>(memory) + size, mapped - size);
#endif
}

}  // namespace

/// The mapping is taken a huge page longer and trimmed, since `mmap` aligns only to 4 KiB.
void* map_huge_pages(std::size_t length) {
  const std::size_t reserved = length + huge_page;
  void* const mapping =
      mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  char* const start = static_cast<char*>(mapping);
  const auto address = reinterpret_cast<std::uintptr_t>(mapping);
  char* const pages = start + (rounded_up(address, huge_page) - address);
  char* const end = pages + length;
  if (pages != start) munmap(start, static_cast<std::size_t>(pages - start));
  munmap(end, static_cast<std::size_t>(start + reserved - end));
  madvise(pages, length, MADV_HUGEPAGE);
  return pages;
}

void unmap_huge_pages(void* pages, std::size_t length) {
#if defined(__SANITIZE_ADDRESS__)
  __asan_unpoison_memory_region(pages, length);  // the next mapping here may be anyone's
#endif
  munmap(pages, length);
}

MemoryPool::SmallBlocks::~SmallBlocks() {
  for (const Pages& pages : pages_) unmap_huge_pages(pages.start, pages.length);
}

MemoryPool::SmallBlocks::Taken MemoryPool::SmallBlocks::take(std::size_t size) {
  for (auto freed = freed_.lower_bound(size); freed != freed_.end(); ++freed) {
    if (freed->second.empty()) continue;
    const Taken block{freed->second.back(), freed->first};
    freed->second.pop_back();
    std::memset(block.memory, 0, block.capacity);
    return block;
  }
  if (static_cast<std::size_t>(end_ - next_) < size) {
    // What is left of the pages before stays unused: it is smaller than the block.
    void* const start = map_huge_pages(huge_page);
    if (start == nullptr) return {};
    pages_.push_back({start, huge_page});
    next_ = static_cast<char*>(start);
    end_ = next_ + huge_page;
  }
  char* const block = std::exchange(next_, next_ + size);
  std::memset(block, 0, size);  // the last block given back may have lain here
  return {block, size};
}

void MemoryPool::SmallBlocks::give_back(Taken block) {
  // The last block taken returns to the rest of its pages, so that a block given back and taken
  // anew a little longer each time, as an answer's text is, keeps its place instead of leaving
  // behind a freed block too small for the next.
  auto* const memory = static_cast<char*>(block.memory);
  const bool on_these_pages = memory >= static_cast<char*>(pages_.back().start);
  if (on_these_pages && memory + block.capacity == next_) {
    next_ = memory;
    return;
  }
  freed_[block.capacity].push_back(block.memory);
}

MemoryPool::Block::Block(std::size_t size, SmallBlocks& small) : size_{size} {
  if (size >= least_mapped_block) {
    const std::size_t length = rounded_up(size, huge_page);
    memory_ = map_huge_pages(length);
    if (memory_ != nullptr) {
      mapped_ = length;
      hide_tail(memory_, size, mapped_);
      return;
    }
  } else if (small_blocks_share_pages) {
    const SmallBlocks::Taken block =
        small.take(rounded_up(std::max<std::size_t>(size, 1), cache_line));
    if (block.memory != nullptr) {
      memory_ = block.memory;
      shared_capacity_ = block.capacity;
      return;
    }
  }
  // Also where no pages could be mapped, since the heap may still have room. The block is not
  // rounded up, so that the sanitizer's redzone begins where the block ends.
  if (posix_memalign(&memory_, cache_line, std::max<std::size_t>(size, 1)) != 0) {
    memory_ = nullptr;
    return;
  }
  std::memset(memory_, 0, size);
}

MemoryPool::Block::Block(Block&& other) noexcept
    : memory_{std::exchange(other.memory_, nullptr)},
      size_{other.size_},
      mapped_{std::exchange(other.mapped_, 0)},
      shared_capacity_{std::exchange(other.shared_capacity_, 0)} {}

MemoryPool::Block::~Block() {
  if (mapped_ != 0) {
    unmap_huge_pages(memory_, mapped_);
  } else if (shared_capacity_ == 0) {
    std::free(memory_);
  }
}

void MemoryPool::Block::release(SmallBlocks& small) const {
  if (shared_capacity_ != 0) small.give_back({memory_, shared_capacity_});
}

platform::Status MemoryPool::allocate(std::size_t size, void*& memory) {
  memory = nullptr;
  if (size > largest_block) return platform::status::out_of_memory;
  Block block{size, small_blocks_};
  if (block.memory() == nullptr) return platform::status::out_of_memory;
  memory = block.memory();
  blocks_.emplace(memory, std::move(block));
  use_.bytes += size;
  ++use_.allocations;
  return platform::status::ok;
}

platform::Status MemoryPool::free(void* memory) {
  const auto block = blocks_.find(memory);
  if (block == blocks_.end()) return platform::status::not_found;
  use_.bytes -= block->second.size();
  block->second.release(small_blocks_);
  blocks_.erase(block);
  return platform::status::ok;
}

}  // namespace kvx10::host

namespace kvx10::platform {
namespace {

// The controller's three pools are one here.

Status allocate(const char* function, std::size_t size, void*& memory) {
  memory = nullptr;
  if (const Status fault = host::injected_fault(function)) return fault;
  return host::runtime().memory.allocate(size, memory);
}

Status release(const char* function, void* memory) {
  if (const Status fault = host::injected_fault(function)) return fault;
  return host::runtime().memory.free(memory);
}

}  // namespace

Status RtkAllocateMemory(std::uint32_t /*flags*/, std::size_t size, void*& memory) {
  return allocate(__func__, size, memory);
}

Status SM_malloc(std::size_t size, void*& memory) { return allocate(__func__, size, memory); }
Status SM_free(std::size_t /*size*/, void* memory) { return release(__func__, memory); }

Status TMP_alloc(std::size_t size, void*& memory) { return allocate(__func__, size, memory); }
Status TMP_free(std::size_t /*size*/, void* memory) { return release(__func__, memory); }

}  // namespace kvx10::platform
