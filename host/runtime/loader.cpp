/*
 * Brings the package's libraries into the process and runs their init and exit entries. `start`
 * loads each library whose module the store holds and then calls the init entries; `stop` calls
 * the exit entries in reverse order; `unload` comes last and drops the libraries. `copy` adds a
 * further instance under a new name. Every loaded library belongs to a stored module of the same
 * name, which `load` tells the addresses of its code.
 */
#include "runtime/loader.hpp"

#include <algorithm>
#include <ranges>
#include <stdexcept>

#include "modules/image.hpp"
#include "runtime/runtime.hpp"

namespace kvx10::host {

using namespace platform;
using Instance = SharedLibrary::Instance;

struct LibraryEntries {
  const char* module;
  const char* init;
  const char* exit;
  bool exit_takes_phase;
};

namespace {

constexpr std::array<LibraryEntries, 3> package{{
    {module_names::manager, "nc_man_init", "nc_man_exit", false},
    {module_names::library, "Init", "exitMCLibrary", true},
    {module_names::software_drive, "KVX10GDV_init", "KVX10GDV_exit", false},
}};

constexpr std::array phases{0, 1};

// The arguments passed here make up the signature of the entry: a phase gives `int(int)`, no
// argument gives `int()`. A missing entry is logged as a warning, and the remaining libraries
// still get their calls.
template <class... Arguments>
void call_entry(const SharedLibrary& file, const char* name, Arguments... arguments) {
  if (const auto entry = file.find<int(Arguments...)>(name)) {
    entry(arguments...);
  } else {
    ERRxwarning(status::not_found, 0, (std::string{"Loader: no entry "} + name).c_str());
  }
}

Status CopyQxmModuleByName(const char* library, const char* name_of_copy) {
  if (const Status fault = injected_fault(__func__)) return fault;
  if (library == nullptr || name_of_copy == nullptr) return status::invalid_name;
  return runtime().loader.copy(library, name_of_copy);
}

}  // namespace

Loader::Library::Library(const LibraryEntries& of, std::string module, Instance how)
    : entries{of}, name{std::move(module)}, instance{how}, file{of.module, how} {}

std::array<const char*, 3> Loader::library_names() {
  return {package[0].module, package[1].module, package[2].module};
}

const Loader::Library* Loader::find(std::string_view name) const {
  const auto library = std::ranges::find(libraries_, name, &Library::name);
  return library != libraries_.end() ? &*library : nullptr;
}

void Loader::load(const LibraryEntries& entries, const std::string& name, Instance instance) {
  // The library comes first: if its constructor throws, neither the list nor the store has
  // changed.
  const Library& library = libraries_.emplace_back(entries, name, instance);
  if (instance == Instance::Copy) {
    modules_.put(make_library_module(name, modules_.find(entries.module)->view().version()));
  }
  modules_.find(name)->code = library.file.code();
}

void Loader::start() {
  if (started_) return;
  for (const LibraryEntries& entries : package) {
    const StoredModule* module = modules_.find(entries.module);
    if (module != nullptr && module->view().kind() == ModuleKind::Library &&
        !find(entries.module)) {
      load(entries, entries.module, Instance::Shared);
    }
  }
  started_ = true;
  // Phase 0 runs in all shared libraries before phase 1 begins in the first. If an init entry
  // makes a copy, the list grows during this loop: its iterators stay valid, and the check on the
  // instance skips the copy.
  for (const int phase : phases) {
    for (const Library& library : libraries_) {
      if (library.instance == Instance::Shared)
        call_entry(library.file, library.entries.init, phase);
    }
  }
}

void Loader::stop() {
  if (!std::exchange(started_, false)) return;
  for (const Library& library : std::views::reverse(libraries_)) {
    if (library.entries.exit_takes_phase) {
      call_entry(library.file, library.entries.exit, phases.back());
    } else {
      call_entry(library.file, library.entries.exit);
    }
  }
}

void Loader::unload() {
  for (const Library& library : libraries_) {
    if (library.instance == Instance::Copy) modules_.remove(library.name);
  }
  libraries_.clear();
}

Status Loader::copy(std::string_view original, const std::string& name) {
  const Library* source = find(original);
  if (source == nullptr) return status::not_found;
  if (!pack_name(name)) return status::invalid_name;
  if (modules_.find(name) != nullptr) return status::already_exists;
  try {
    // `entries` refers to the package table, so a copy of a copy is loaded from the original's
    // file too.
    load(source->entries, name, Instance::Copy);
  } catch (const std::runtime_error&) {
    return status::device_error;
  }
  return status::ok;
}

void Loader::offer(SymbolRegistry& registry) {
  registry.add(symbols::CopyQxmModuleByName, CopyQxmModuleByName);
}

}  // namespace kvx10::host
