// The memory that the platform hands out, and takes back at power-off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include <kvx10/host/controller.hpp>
#include <kvx10/platform/status.hpp>

namespace kvx10::host {

class MemoryPool {
 public:
  /// More than any controller has; it keeps a damaged length from exhausting this machine.
  static constexpr std::size_t largest_block = std::size_t{1} << 30;

  platform::Status allocate(std::size_t size, void*& memory);
  platform::Status free(void* memory);

  [[nodiscard]] MemoryUse use() const { return use_; }

 private:
  struct Release {
    void operator()(void* memory) const { std::free(memory); }
  };
  struct Block {
    std::unique_ptr<void, Release> memory;
    std::size_t size = 0;
  };

  std::unordered_map<const void*, Block> blocks_;
  MemoryUse use_;
};

}  // namespace kvx10::host
