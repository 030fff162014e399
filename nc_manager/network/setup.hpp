/// The drive network's steps in the two phases of the manager's start, in the order of their
/// calls. A step that returns false has logged why, and the phase fails.
#pragma once

namespace kvx10::nc {

struct NcList;

/// Phase 0, once the modules and objects are laid out: builds the interface records, and the
/// records of the software drives and of the simulation. Sets each module's drive kind.
[[nodiscard]] bool init_network_records(NcList& list);

/// Phase 0: binds the functions of the POWERLINK stack.
[[nodiscard]] bool nc_net_read_plk_fkt(NcList& list);

/// Phase 1: binds `plGetNodeInfo` and reads the PDO mapping of every module without an error.
void init_pdo_mappings(NcList& list);

/// Phase 1, once the NC task is installed: decides on NetCyc and installs the cam-transfer task.
[[nodiscard]] bool init_fast_transfers(NcList& list);

/// Phase 1: binds the network's system time to the time stamp of the NC cycle.
void nwc_init_global_timing_conditions(NcList& list);

/// Exit: cancels the I/O scheduler's notification and deletes the network's own tasks.
void shut_down_network(NcList& list);

}  // namespace kvx10::nc
