// Loads the package's libraries, as far as the module store has them, and calls their entries.
#pragma once

#include <array>
#include <list>
#include <string>
#include <string_view>

#include <kvx10/platform/status.hpp>

#include "modules/store.hpp"
#include "runtime/shared_library.hpp"

namespace kvx10::host {

class SymbolRegistry;
struct LibraryEntries;

class Loader {
 public:
  explicit Loader(ModuleStore& modules) : modules_{modules} {}

  /// In the order in which they start.
  [[nodiscard]] static std::array<const char*, 3> library_names();

  /// Loads what is not loaded yet and runs the init entries, unless they have run.
  void start();

  /// Runs the exit entries, if the init entries have run.
  void stop();

  /// Only when no task is inside a library any more.
  void unload();

  platform::Status copy(std::string_view original, const std::string& name);

  /// A function that a loaded library exports, or null.
  template <class Function>
  [[nodiscard]] Function* function(std::string_view library_name, const char* name) const {
    const Library* library = find(library_name);
    return library != nullptr ? library->file.find<Function>(name) : nullptr;
  }

  static void offer(SymbolRegistry& registry);

 private:
  struct Library {
    Library(const LibraryEntries& of, std::string module, SharedLibrary::Instance how);

    const LibraryEntries& entries;
    std::string name;
    SharedLibrary::Instance instance;
    SharedLibrary file;
  };

  [[nodiscard]] const Library* find(std::string_view name) const;
  void load(const LibraryEntries& entries, const std::string& name,
            SharedLibrary::Instance instance);

  ModuleStore& modules_;
  std::list<Library> libraries_;
  bool started_ = false;
};

}  // namespace kvx10::host
