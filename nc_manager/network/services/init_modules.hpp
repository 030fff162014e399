/// Loads and saves the INIT parameters of an axis. For the idle task.
#pragma once

#include <cstddef>
#include <string_view>

#include <kvx10/platform/modules.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcObj;

/// Idle messages 7 and 10. They use the module that the axis structure names, and give the
/// structure its data-object id.
Result<> rzt_cmd_load_init_par(NcObj& axis);
Result<> rzt_cmd_save_init_par(NcObj& axis);

/// A stretch of the axis structure.
struct StructureRange {
  std::size_t offset = 0;
  std::size_t length = 0;
};

/// Brings the range up to date in a module that must exist.
Result<platform::DataObjectId> update_init_module(NcObj& axis, std::string_view name,
                                                  StructureRange range);

}  // namespace kvx10::nc
