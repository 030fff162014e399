// The motion library's blocks, for the host's helpers that call them as an application would.
//
// The host knows the library only as a loaded file: it finds a block by its exported name and
// hands it an instance of the layout that the library publishes.
#pragma once

#include <kvx10/host/machine.hpp>

#include "runtime/runtime.hpp"

namespace kvx10::host {

template <class Instance>
using BlockFunction = void(Instance*);

/// The block of this name in the loaded library, or null while the library is not loaded.
template <class Instance>
[[nodiscard]] BlockFunction<Instance>* library_block(const char* name) {
  return runtime().loader.function<BlockFunction<Instance>>(module_names::library, name);
}

}  // namespace kvx10::host
