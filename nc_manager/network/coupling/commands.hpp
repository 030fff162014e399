/// The commands that set up couplings between drives and broadcast data points. The request lies
/// at `object.extension().service.data`, and `object.command.request` says which action it is.
#pragma once

#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;

/// For a `CouplingRequest`.
[[nodiscard]] Progress cmd_kvx_par_nw_coupl(NcObj& object);

/// For a `BroadcastPointRequest`.
[[nodiscard]] Progress cmd_kvx_par_brc_dp(NcObj& object);

}  // namespace kvx10::nc
