/// The network-trace records about a drive's hardware.
#pragma once

#include <cstdint>

#include "network/hardware/name_plates.hpp"

namespace kvx10::nc {

struct NcMod;

void trace_base_unit(NcMod& mod, std::uint8_t product_type);

/// Announces that the following records are about this slot.
void KvxHwInfo_SlotToNetTrc(NcMod& mod, unsigned slot);

/// `index` is that of the slot or of the motor.
void KvxHwInfo_WriteToNetTrc(NcMod& mod, const KvxNamePlate& plate, unsigned index = 0);

}  // namespace kvx10::nc
