// Memory from the platform's pools. Every block is zero-filled and aligned for any scalar type.
//
// A failed allocation leaves `memory` null. What is still allocated at power-off is taken back
// without running a destructor, so these blocks hold trivially destructible records only.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kvx10/export.hpp>
#include <kvx10/platform/status.hpp>

namespace kvx10::platform {

/// The kernel's pool.
KVX10_EXPORT Status RtkAllocateMemory(std::uint32_t flags, std::size_t size, void*& memory);

namespace memory_flags {
inline constexpr std::uint32_t ordinary = 0x0003;
inline constexpr std::uint32_t cleared = 0x8003;
}  // namespace memory_flags

/// The pool of memory that modules share.
KVX10_EXPORT Status SM_malloc(std::size_t size, void*& memory);
KVX10_EXPORT Status SM_free(std::size_t size, void* memory);

/// Whether the `length` bytes from the address that `word` stands for are memory of the
/// controller that may be read. A range that passes the end of the 32-bit words is not.
KVX10_EXPORT bool MEM_readable(std::uint32_t word, std::uint32_t length) noexcept;

/// What a host registers to be called at the controller's exit, with the word it gave.
using ModuleFunction = void (*)(std::uint32_t argument);

/// The function of a loaded module that `word` stands for; null for a word that names none.
KVX10_EXPORT ModuleFunction MO_function(std::uint32_t word) noexcept;

/// The pool of the application and its libraries.
KVX10_EXPORT Status TMP_alloc(std::size_t size, void*& memory);
KVX10_EXPORT Status TMP_free(std::size_t size, void* memory);

}  // namespace kvx10::platform
