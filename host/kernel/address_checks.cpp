// Which addresses name readable memory and which name code, as the controller's memory map tells.
// Here the process's own map stands for it.

#include <cstdint>
#include <fstream>
#include <limits>
#include <link.h>
#include <sstream>
#include <string>

#include <kvx10/platform/address_windows.hpp>
#include <kvx10/platform/memory.hpp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kvx10::platform {
namespace {

/// Whether [begin, end) lies in mappings that may be read, one after another.
bool lies_in_readable_mappings(std::uintptr_t begin, std::uintptr_t end) {
  std::ifstream maps{"/proc/self/maps"};
  std::string line;
  std::uintptr_t covered = begin;
  while (covered < end && std::getline(maps, line)) {
    std::istringstream fields{line};
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    char dash = 0;
    std::string permissions;
    fields >> std::hex >> low >> dash >> high >> permissions;
    if (!fields || permissions.empty() || permissions[0] != 'r') continue;
    if (low <= covered && covered < high) covered = high;
  }
  return covered >= end;
}

struct CodeSearch {
  std::uintptr_t address;
  bool found = false;
};

int find_code(dl_phdr_info* info, std::size_t, void* argument) {
  auto& search = *static_cast<CodeSearch*>(argument);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (search.address >= start && search.address < start + segment.p_memsz) search.found = true;
  }
  return search.found ? 1 : 0;
}

}  // namespace

bool MEM_readable(std::uint32_t word, std::uint32_t length) noexcept {
  if (length == 0 || word > std::numeric_limits<std::uint32_t>::max() - (length - 1)) return false;
  void* address = decode_address(word);
  if (address == nullptr) return false;
  const auto begin = reinterpret_cast<std::uintptr_t>(address);
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizer, memory that no object holds counts as unreadable, as it would be a fault.
  if (__asan_region_is_poisoned(address, length) != nullptr) return false;
#endif
  try {
    return lies_in_readable_mappings(begin, begin + length);
  } catch (...) {
    return false;
  }
}

ModuleFunction MO_function(std::uint32_t word) noexcept {
  void* address = decode_address(word);
  if (address == nullptr) return nullptr;
  CodeSearch search{reinterpret_cast<std::uintptr_t>(address)};
  dl_iterate_phdr(find_code, &search);
  return search.found ? reinterpret_cast<ModuleFunction>(address) : nullptr;
}

}  // namespace kvx10::platform
