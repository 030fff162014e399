#include "kernel/memory.hpp"

#include <algorithm>

#include <kvx10/platform/memory.hpp>

#include "runtime/runtime.hpp"

namespace kvx10::host {

platform::Status MemoryPool::allocate(std::size_t size, void*& memory) {
  memory = size <= largest_block ? std::calloc(std::max<std::size_t>(size, 1), 1) : nullptr;
  if (memory == nullptr) return platform::status::out_of_memory;
  blocks_[memory] = {std::unique_ptr<void, Release>{memory}, size};
  use_.bytes += size;
  ++use_.allocations;
  return platform::status::ok;
}

platform::Status MemoryPool::free(void* memory) {
  const auto block = blocks_.find(memory);
  if (block == blocks_.end()) return platform::status::not_found;
  use_.bytes -= block->second.size;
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
