/// NetCyc writes the entries of a parameter list one after the other at the pace of the network,
/// without waiting for each answer.
#pragma once

#include <cstdint>

namespace kvx10::nc {

struct NcList;
struct NcMod;
struct NcObj;

/// NC task: hands the channel's list transfer to NetCyc, from its next entry to `fast_end`. NetCyc
/// clears `NetCycChannel::active` when it has ended. A halted transfer goes on the same way.
void start_net_cyc_transfer(NcObj& object);

/// One NetCyc cycle of one drive.
void NcNetCyc_NcMod_Funct(NcMod& mod);

/// One NetCyc cycle of all drives served by the task class; 0 is the task on the I/O scheduler.
void NcNetCyc_Global_Funct(NcList& list, std::uint8_t task_class);

}  // namespace kvx10::nc
