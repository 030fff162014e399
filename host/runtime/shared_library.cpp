#include "runtime/shared_library.hpp"

#include <algorithm>
#include <dlfcn.h>
#include <fstream>
#include <link.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace kvx10::host {
namespace {

std::string path_of(const std::string& name) {
  Dl_info host{};
  dladdr(reinterpret_cast<const void*>(&path_of), &host);
  const std::string own_path = host.dli_fname != nullptr ? host.dli_fname : "";
  return own_path.substr(0, own_path.rfind('/') + 1) + "lib" + name + ".so";
}

#ifdef KVX10_KEEP_LIBRARIES_LOADED
// A fuzzer reads the coverage counters of every library that it has seen, and would read unmapped
// memory after one was unloaded. The next controller gets the same library again: the init and
// exit entries of each module set up and clear their own state.
constexpr int unloading = RTLD_NODELETE;
#else
constexpr int unloading = 0;
#endif

}  // namespace

SharedLibrary::SharedLibrary(const std::string& name, Instance instance) {
  std::string path = path_of(name);
  if (instance == Instance::Copy) {
    // The dynamic linker tells libraries apart by their files, so a copy needs one of its own.
    copy_ = memfd_create(name.c_str(), MFD_CLOEXEC);
    const std::ifstream original{path, std::ios::binary};
    path = "/proc/self/fd/" + std::to_string(copy_);
    std::ofstream{path, std::ios::binary} << original.rdbuf();
  }
  handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | unloading);
  if (handle_ == nullptr) {
    if (copy_ >= 0) close(copy_);
    throw std::runtime_error{"cannot load the library " + name + ": " + dlerror()};
  }
}

SharedLibrary::~SharedLibrary() {
  dlclose(handle_);
  if (copy_ >= 0) close(copy_);
}

void* SharedLibrary::address_of(const char* name) const { return dlsym(handle_, name); }

Bytes SharedLibrary::code() const {
  const link_map* map = nullptr;
  dlinfo(handle_, RTLD_DI_LINKMAP, &map);
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const auto* base = reinterpret_cast<const std::uint8_t*>(map->l_addr);
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
  const std::span segments{reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff),
                           header->e_phnum};
  std::size_t size = 0;
  for (const auto& segment : segments) {
    if (segment.p_type == PT_LOAD) size = std::max(size, segment.p_vaddr + segment.p_memsz);
  }
  return {base, size};
}

}  // namespace kvx10::host
