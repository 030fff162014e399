/// The network phase of a drive, and all that follows from a change of it.
#pragma once

#include <kvx10/nc_object.hpp>

namespace kvx10::nc {

struct NcList;
struct NcMod;

/// The only writer of a module's phase. Enables or blocks the commands of its objects, and shows
/// the phase in their application structures.
void set_net_phase(NcMod& mod, NetPhase phase);

/// Shows the progress of the network as a whole in the network-trace structure.
void set_global_net_phase(NcList& list, NetPhase phase);

}  // namespace kvx10::nc
