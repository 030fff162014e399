/// Files on the controller's devices. Every function waits until the device is through, so they are
/// for the idle task.
#pragma once

#include <cstdint>
#include <string_view>

#include <kvx10/bytes.hpp>
#include <kvx10/platform/files.hpp>

#include "core/errors/result.hpp"
#include "network/storage/data_modules.hpp"

namespace kvx10::nc {

struct FileFunctions;

struct FileName {
  std::string_view device;
  std::string_view name;
  std::string_view extension;  ///< With its point.
  bool add_date = false;       ///< Between the name and the extension.
};

/// Creates and opens a file, in place of any file of the same name.
Result<platform::FileIdent> nc_file_create_new_file(const FileFunctions& files,
                                                    const FileName& file);

Result<> nc_file_write(const FileFunctions& files, platform::FileIdent ident, std::uint32_t offset,
                       Bytes data);

Result<> nc_file_close(const FileFunctions& files, platform::FileIdent ident);

Result<ModuleMemory> read_whole_file(const FileFunctions& files, const FileName& file);

}  // namespace kvx10::nc
