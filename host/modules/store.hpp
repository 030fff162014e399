// The controller's one ordered store of modules, and the memory in which new ones are built.
#pragma once

#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include <kvx10/host/modules.hpp>
#include <kvx10/platform/modules.hpp>

namespace kvx10::host {

class SymbolRegistry;

struct StoredModule {
  std::string name;
  Buffer image;
  platform::MemoryKind memory = platform::MemoryKind::UserRom;
  Bytes code;  ///< Of a library, while it is loaded.
  unsigned attachments = 0;

  [[nodiscard]] ModuleView view() const { return {.image = image, .memory = memory}; }
};

class ModuleStore {
 public:
  /// Stores an image as it is, damaged or not, in the place of one with the same name. Throws
  /// `std::invalid_argument` when it has no name.
  platform::DataObjectId put(Buffer image,
                             platform::MemoryKind memory = platform::MemoryKind::UserRom);
  void remove(std::string_view name);

  /// 0 and null stand for "none".
  [[nodiscard]] platform::DataObjectId id_of(std::string_view name) const;
  [[nodiscard]] StoredModule* find(platform::DataObjectId id);
  [[nodiscard]] StoredModule* find(std::string_view name) { return find(id_of(name)); }
  [[nodiscard]] const StoredModule* find_image(const void* image) const;

  /// The images in the order of their ids.
  [[nodiscard]] std::span<const platform::ModuleImage> table() const { return table_; }

  // A module under construction.
  [[nodiscard]] void* allocate(std::size_t size, platform::MemoryKind kind);
  [[nodiscard]] bool is_allocated(const void* memory) const;
  platform::Status free(const void* memory);
  platform::Status install(const void* memory, platform::DataObjectId& id);

  /// Forgets all but the modules themselves.
  void power_off();

  static void offer(SymbolRegistry& registry);

 private:
  struct Allocation {
    Buffer bytes;
    platform::MemoryKind kind;
  };

  [[nodiscard]] std::list<Allocation>::const_iterator allocation_at(const void* memory) const;
  void update_table();

  std::deque<StoredModule> modules_;
  std::vector<platform::ModuleImage> table_;
  std::list<Allocation> allocations_;
  std::vector<Buffer> replaced_;  ///< Somebody may still be reading them.
};

}  // namespace kvx10::host
