/// Where the input of a service comes from: a data module or a file. For the idle task.
#pragma once

#include <kvx10/axis.hpp>
#include <kvx10/bytes.hpp>

#include "core/errors/result.hpp"
#include "network/storage/data_modules.hpp"
#include "network/storage/files.hpp"

namespace kvx10::nc {

struct LoadedData {
  Bytes data;
  platform::DataObjectId id = 0;  ///< 0 unless the data are a data module's.
  platform::MemoryKind memory = platform::MemoryKind::UserRam;
  ModuleMemory file_contents;

  /// The address that outlasts this record: that of a data module's data, else null.
  [[nodiscard]] void* lasting_address() const {
    return id != 0 ? const_cast<std::uint8_t*>(data.data()) : nullptr;
  }
};

/// Of `name` a data module uses only the name itself.
Result<LoadedData> nc_get_datobj_data(const PlatformFunctionSet& functions, DataSource source,
                                      const FileName& name, NcModuleType type);

/// Refuses what is neither a data object nor a file.
Result<> check_data_source(DataSource source);

}  // namespace kvx10::nc
