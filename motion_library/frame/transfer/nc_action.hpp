// Hands requests to the NC manager. Any answer but `NcStatus::Ok` means: nothing was done.
#pragma once

#include <kvx10/actions.hpp>
#include <kvx10/nc_services.hpp>

#include "frame/records/mc_list.hpp"

namespace kvx10::mc {

/// With `FbId::None` the call stays out of the network trace.
[[nodiscard]] NcStatus McNcaction(NcObj* object, NcAction action, FbId fb);

/// Whether the NC manager has accepted the action. If not, a block tries again in its next call.
[[nodiscard]] inline bool send_action(McObj& axis, NcAction action, FbId fb) {
  return McNcaction(axis.nc_object, action, fb) == NcStatus::Ok;
}

/// The same for an action that works on a record.
[[nodiscard]] inline bool send_action(McObj& axis, NcAction action, void* record, FbId fb) {
  axis.app->service.data = record;
  return send_action(axis, action, fb);
}

/// Stops the axis in the given way; `deceleration` [drive units/s²] counts where `mode` says so.
/// False while an earlier stop is still being sent.
[[nodiscard]] bool send_stop(McObj& axis, StopMode mode, float deceleration, FbId fb);

/// Hands a record to the NC manager's entry for structure requests, such as the creation of a data
/// module. `NcStatus::NoEntry` when the library has none.
[[nodiscard]] NcStatus send_structure_action(const McList& list, void* structure, NcAction action,
                                             FbId fb);

/// Fills in the data type and the length of `request.par_id`, at once and without a drive.
[[nodiscard]] NcStatus GetParIDInfo(const McList& list, ParIdInfoRequest& request, FbId fb);

}  // namespace kvx10::mc
