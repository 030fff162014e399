// Surroundings for a kernel that runs outside a controller.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <kvx10/gdv/kernel.hpp>

namespace kvx10::gdv {

/// Memory from the heap, released with this object. Without process variables every axis is a
/// simulated one.
class HeapServices : public KernelServices {
 public:
  virtual ~HeapServices() = default;

  Allocation allocate(std::size_t size, MemoryUse) override {
    return {.memory = blocks_.emplace_back(std::make_unique<std::byte[]>(size)).get()};
  }
  ProcessVariable find_variable(const char*) override { return {}; }
  void log(const char*, std::uint32_t) override {}
  std::uint32_t time_stamp() override { return 0; }

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
};

}  // namespace kvx10::gdv
