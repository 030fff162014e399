/*
 * Tells a block whether it can work on a given axis and whether two axes can be coupled, reading
 * only library and channel data.
 */
#include "frame/block/checks.hpp"

namespace kvx10::mc {

ErrorCode axisValid(const Library& library, const KVX10AXIS_typ* app, const KVX10AXIS_typ* stored) {
  if (app == nullptr) return ErrorCode::AxisInvalid;
  if (library.p_nc_list == nullptr) return ErrorCode::AxisInitFailed;
  if (app->nc_object.word() == 0) return ErrorCode::AxisStructureInvalid;
  if (library.initError) return ErrorCode::AxisInitFailed;

  // The lookup also runs for the stored axis, so `None` always implies that `find` succeeds.
  const McObj* axis = library.find(app);
  if (axis == nullptr) return ErrorCode::AxisInvalid;
  if (app == stored) return ErrorCode::None;
  const NcObj& object = *axis->nc_object;
  const bool usable =
      object.software_id == nc_software_id && !object.channel_missing && !axis->channel->unusable;
  return usable ? ErrorCode::None : ErrorCode::AxisInvalid;
}

// Only the master's network restricts: a master without one links to any slave, while a master on
// CAN refuses a slave whose `can_net` is null or different.
bool axesLinkable(const McObj& master, const McObj& slave) {
  const McCanNet* net = master.channel->module->can_net;
  return net == nullptr || net == slave.channel->module->can_net;
}

}  // namespace kvx10::mc
