/// Shows a POWERLINK drive's base unit and plug-in modules in the platform's hardware tree.
#pragma once

#include <cstdint>

#include "network/hardware/name_plates.hpp"

namespace kvx10::nc {

struct NcMod;

/// Both take the name plates from the module's record.
void insert_base_unit_into_tree(NcMod& mod, const EpromContents& contents);
void insert_slot_into_tree(NcMod& mod, unsigned slot, const EpromContents& contents);

/// Writes the whole tree into a text file, if the platform can.
void KvxHwInfo_CreateHwTreeTextFile(const char* path);

}  // namespace kvx10::nc
