/// What only the first basis initialisation does.
#pragma once

namespace kvx10::nc {

struct NcList;

/// Notes in the network trace what the manager runs on, and how task class 1 relates to the bus.
void examine_controller(NcList& list);

/// Binds the POWERLINK interfaces, installs the tasks of NetCyc and starts the software drives.
/// A failure becomes the init error of the drives that depend on it.
void bind_interfaces(NcList& list);

}  // namespace kvx10::nc
