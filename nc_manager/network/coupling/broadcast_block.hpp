/// Sets up the broadcast block of an interface.
///
/// What is wrong with it stops no start-up. It is kept in the record, and reported to whoever asks
/// for a coupling or a broadcast data point.
#pragma once

#include <kvx10/bytes.hpp>
#include <kvx10/gdv_config.hpp>

#include "network/powerlink/state.hpp"

namespace kvx10::nc {

struct NcList;

/// Of a POWERLINK interface that is ready: the data point "KVX10_MC_BROADCAST".
void nc_plk_if_init_MN_PRes(NcList& list, const PlkIfRecord& interface, PlIdent ident);

/// Of an interface of a software drive or of the simulation: `memory`, which the drive reads.
void nc_virt_if_init_MN_PRes(MnPresRecord& block, const GdvNcCfg& drive, MutableBytes memory);

}  // namespace kvx10::nc
