/// The NC objects in the order of the link table: the objects of every drive, then the parameter
/// trace.
#pragma once

#include <cstddef>

#include "core/records/records.hpp"

namespace kvx10::nc {

inline std::size_t linked_object_count(const NcList& list) {
  return list.modules.size() * NcMod::object_count + 1;
}

inline NcObj& linked_object(NcList& list, std::size_t index) {
  const std::size_t module = index / NcMod::object_count;
  if (module >= list.modules.size()) return list.parameter_trace;
  return list.modules[module].objects[index % NcMod::object_count];
}

/// The index of one of a drive's objects in the link table.
inline std::size_t linked_index(const NcObj& object) {
  const NcMod& mod = object.mod();
  const auto in_module = static_cast<std::size_t>(&object - mod.objects.data());
  return mod.index * NcMod::object_count + in_module;
}

}  // namespace kvx10::nc
