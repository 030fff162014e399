/// Ties an application structure to its NC object and gives it its first values.
#pragma once

#include <kvx10/axis.hpp>
#include <kvx10/module_structure.hpp>

namespace kvx10::nc {

struct NcList;
struct NcObj;

/// A module part's structure, with the room behind it that INIT parameter modules may address.
struct ModuleStructureArea {
  ModuleStructure structure;
  std::uint8_t reserved[88];
};
KVX10_ASSERT_SIZE(ModuleStructureArea, 424);

// The object has its module, type, channel and deployment record.
void attach_structure(NcObj& object, KVX10AXIS_typ& axis);
void attach_structure(NcObj& object, ModuleStructureArea& area);
void attach_structure(NcObj& object, ParTraceGlobal& trace);
void attach_structure(NcObj& object, NetTraceGlobal& trace);

}  // namespace kvx10::nc
