/// The step of the basis initialisation that learns which system software all drives hold.
///
/// A drive without an identification block needs some twenty requests for that. If its cyclic slot
/// already works in the boot loader, they go there, at the same time as those of the other drives.
#pragma once

namespace kvx10::nc {

struct NcList;

void read_system_data_of_all_drives(NcList& list);

}  // namespace kvx10::nc
