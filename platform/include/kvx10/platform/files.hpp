// The platform's file function blocks. A block is called with `enable` set, again and again while
// its `status` is `status::busy`. A file lies on a named device, which its name cannot leave.
#pragma once

#include <cstdint>

#include <kvx10/platform/symbols.hpp>

namespace kvx10::platform {

/// An open file; 0 is none.
using FileIdent = std::uint32_t;

enum class FileMode : std::uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

/// Creates and opens a file that does not exist yet.
struct FileCreate_typ {
  bool enable = true;
  const char* device = nullptr;
  const char* file = nullptr;
  Status status = 0;    ///< output
  FileIdent ident = 0;  ///< output
};

struct FileOpen_typ {
  bool enable = true;
  const char* device = nullptr;
  const char* file = nullptr;
  FileMode mode = FileMode::Read;
  Status status = 0;         ///< output
  FileIdent ident = 0;       ///< output
  std::uint32_t length = 0;  ///< output, in bytes
};

struct FileClose_typ {
  bool enable = true;
  FileIdent ident = 0;
  Status status = 0;  ///< output
};

/// Fails when the file ends before `length` bytes were read.
struct FileRead_typ {
  bool enable = true;
  FileIdent ident = 0;
  std::uint32_t offset = 0;
  void* destination = nullptr;
  std::uint32_t length = 0;
  Status status = 0;  ///< output
};

struct FileWrite_typ {
  bool enable = true;
  FileIdent ident = 0;
  std::uint32_t offset = 0;
  const void* source = nullptr;
  std::uint32_t length = 0;
  Status status = 0;  ///< output
};

/// Replaces the destination when it exists.
struct FileCopy_typ {
  bool enable = true;
  const char* source_device = nullptr;
  const char* source_file = nullptr;
  const char* destination_device = nullptr;
  const char* destination_file = nullptr;
  Status status = 0;  ///< output
};

struct FileDelete_typ {
  bool enable = true;
  const char* device = nullptr;
  const char* file = nullptr;
  Status status = 0;  ///< output
};

namespace symbols {

inline constexpr Symbol<void(FileCreate_typ&)> FileCreate{"FileCreate", SymbolTable::Libraries};
inline constexpr Symbol<void(FileOpen_typ&)> FileOpen{"FileOpen", SymbolTable::Libraries};
inline constexpr Symbol<void(FileClose_typ&)> FileClose{"FileClose", SymbolTable::Libraries};
inline constexpr Symbol<void(FileRead_typ&)> FileRead{"FileRead", SymbolTable::Libraries};
inline constexpr Symbol<void(FileWrite_typ&)> FileWrite{"FileWrite", SymbolTable::Libraries};
inline constexpr Symbol<void(FileCopy_typ&)> FileCopy{"FileCopy", SymbolTable::Libraries};
inline constexpr Symbol<void(FileDelete_typ&)> FileDelete{"FileDelete", SymbolTable::Libraries};

}  // namespace symbols
}  // namespace kvx10::platform
