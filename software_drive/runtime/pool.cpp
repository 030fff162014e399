#include "runtime/pool.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include <kvx10/arithmetic.hpp>
#include <kvx10/gdv/kernel.hpp>

namespace kvx10::gdv {
namespace {

constexpr std::size_t alignment = 8;

}  // namespace

/// Precedes its data. A used block of size 0 ends the segment.
struct alignas(alignment) Pool::Block {
  std::uint32_t size;
  bool used;

  std::byte* data() { return reinterpret_cast<std::byte*>(this + 1); }
  Block* next() { return reinterpret_cast<Block*>(data() + size); }

  void absorb_free_neighbours() {
    while (!next()->used) size += sizeof(Block) + next()->size;
  }

  void shrink_to(std::uint32_t wanted) {
    if (size - wanted < sizeof(Block) + alignment) return;
    const auto rest = static_cast<std::uint32_t>(size - wanted - sizeof(Block));
    size = wanted;
    new (next()) Block{rest, false};
  }
};

struct Pool::Segment {
  Segment* next;
  Block first;
};

bool Pool::init(KernelServices& services, std::size_t segment_size) {
  services_ = &services;
  segment_size_ =
      static_cast<std::uint32_t>(round_up(std::min(segment_size, max_segment_size), alignment));
  first_ = new_segment();
  return first_ != nullptr;
}

void* Pool::allocate(std::size_t size) {
  if (size == 0 || size > segment_size_) return nullptr;
  const auto wanted = static_cast<std::uint32_t>(round_up(size, alignment));

  for (Segment* segment = first_; segment; segment = segment->next) {
    if (Block* block = first_fit(*segment, wanted)) {
      block->shrink_to(wanted);
      block->used = true;
      return std::memset(block->data(), 0, wanted);
    }
    if (!segment->next) segment->next = new_segment();
  }
  return nullptr;
}

// Merging is left to the next allocation, which walks over the blocks anyway.
void Pool::free(const void* block) {
  if (!block || reinterpret_cast<std::uintptr_t>(block) % alignment != 0) return;
  (static_cast<Block*>(const_cast<void*>(block)) - 1)->used = false;
}

Pool::Segment* Pool::new_segment() {
  const std::size_t size = sizeof(Segment) + segment_size_ + sizeof(Block);
  void* memory = services_->allocate(size, KernelServices::MemoryUse::PoolSegment).memory;
  if (!memory) return nullptr;
  auto* segment = new (memory) Segment{nullptr, {segment_size_, false}};
  new (segment->first.next()) Block{0, true};
  return segment;
}

Pool::Block* Pool::first_fit(Segment& segment, std::uint32_t size) {
  for (Block* block = &segment.first; block->size != 0; block = block->next()) {
    if (block->used) continue;
    block->absorb_free_neighbours();
    if (block->size >= size) return block;
  }
  return nullptr;
}

}  // namespace kvx10::gdv
