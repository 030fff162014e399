/// The state of a drive as a node of its network.
#pragma once

#include <kvx10/platform/powerlink.hpp>

namespace kvx10::nc {

struct NcMod;

/// Software drives and simulated drives are always operational.
platform::PlState get_plState_and_write_change_into_net_trace(NcMod& mod);

/// Asks the stack for its word about a real drive, and keeps and traces it.
void update_node_information(NcMod& mod);

}  // namespace kvx10::nc
