/// NetCyc writes the entries of a parameter list one after the other at the pace of the network,
/// without waiting for each answer.
#pragma once

#include <cstdint>

namespace kvx10::nc {

struct NcList;
struct NcMod;
struct NcObj;

/// NC task: hands the range of the channel's list transfer to NetCyc, which clears the channel's
/// `NetCycChannel::active` when it has ended.
void start_net_cyc_transfer(NcMod& mod, NcObj& object);

/// NC task: goes on with a halted transfer, once the high-priority commands are through.
void resume_net_cyc_transfer(NcMod& mod, NcObj& object);

/// One NetCyc cycle of one drive.
void NcNetCyc_NcMod_Funct(NcMod& mod);

/// One NetCyc cycle of all drives served by the task class; 0 is the task on the I/O scheduler.
void NcNetCyc_Global_Funct(NcList& list, std::uint8_t task_class);

}  // namespace kvx10::nc
