// The application's variables, by name.
#pragma once

#include <cstdint>

#include <kvx10/export.hpp>
#include <kvx10/platform/status.hpp>

namespace kvx10::platform {

struct ProcessVariable {
  void* address = nullptr;          ///< valid until power-off
  std::uint32_t size = 0;           ///< of the whole variable, in bytes
  std::uint32_t element_count = 0;  ///< 1 unless it is an array
};

/// Answers `status::variable_not_found` when the application has no such variable.
KVX10_EXPORT Status PVx_access(const char* name, ProcessVariable& variable);

}  // namespace kvx10::platform
