/// Creates data modules in the controller's store. For the idle task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <kvx10/bytes.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/platform/modules.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct PlatformFunctionSet;

/// Zero-filled module memory, which goes back to the platform unless it is installed.
class ModuleMemory {
 public:
  ModuleMemory() = default;
  static Result<ModuleMemory> allocate(std::size_t size,
                                       platform::MemoryKind kind = platform::MemoryKind::UserRam);

  [[nodiscard]] MutableBytes bytes() const { return {memory_.get(), memory_ ? size_ : 0}; }

  /// The store has taken the memory over.
  void release() { static_cast<void>(memory_.release()); }

 private:
  struct Free {
    void operator()(std::uint8_t* memory) const { platform::QxmFreeModuleMemory(memory); }
  };

  std::unique_ptr<std::uint8_t, Free> memory_;
  std::size_t size_ = 0;
};

/// Of the modules that the manager writes, and of their format.
inline constexpr std::uint16_t written_module_version = 0x1000;

struct NewDataModule {
  std::string_view name;
  NcDescriptor descriptor;
  std::uint16_t version = written_module_version;
  platform::MemoryKind memory = platform::MemoryKind::UserRam;
};

struct InstalledModule {
  platform::DataObjectId id = 0;
  MutableBytes content;  ///< Without the padding to whole words.
};

/// Creates a module that holds `text` and then `data`, in place of any module of the same name.
Result<InstalledModule> ncdatmod_create(const PlatformFunctionSet& functions,
                                        const NewDataModule& module, Bytes text, Bytes data = {});

/// The same with `length` zeros, to be overwritten through `ncda_wr`.
Result<InstalledModule> ncdatmod_create(const PlatformFunctionSet& functions,
                                        const NewDataModule& module, std::size_t length);

Result<platform::PackedModuleName> pack_module_name(std::string_view name);

/// Where a module goes that replaces one in memory of this kind.
[[nodiscard]] constexpr platform::MemoryKind known_memory_kind(platform::MemoryKind kind) {
  return kind == platform::MemoryKind::Unknown ? platform::MemoryKind::UserRam : kind;
}

/// Completes the check words of an image and hands it to the store.
Result<platform::DataObjectId> qxmod_checksum_and_install(const PlatformFunctionSet& functions,
                                                          ModuleMemory image);

}  // namespace kvx10::nc
