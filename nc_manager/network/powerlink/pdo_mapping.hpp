/// Finds out where the data of a drive's channels lie in its two cyclic frames.
#pragma once

#include "core/errors/result.hpp"
#include "network/powerlink/state.hpp"

namespace kvx10::nc {

struct NcMod;

/// The channels' frames one behind the other. It holds unless the stack reports another mapping.
PdoMap basic_pdo_map(unsigned channel);

/// Phase 1. No entry ends up longer than in the basic mapping, so each fits its buffer.
Result<> nc_net_Init_PDO_Mapping(NcMod& mod);

/// Locates the data of a real drive's safety module, or notes why it cannot.
void nc_net_Init_QMC_PDO_Mapping(NcMod& mod);

}  // namespace kvx10::nc
