/*
 * Passes actions to the NC manager through function pointers that may be null, which gives
 * NcStatus::NoEntry. Axis actions go through the module of the axis's own object, structure
 * requests through the entry in the McList.
 */
#include "frame/transfer/nc_action.hpp"

#include "frame/locks.hpp"

namespace kvx10::mc {

NcStatus McNcaction(NcObj* object, NcAction action, FbId fb) {
  // A usable object points to itself, so a pointer to a cleared or copied record is turned away
  // before its other members are read.
  if (object == nullptr || object->self != object) return NcStatus::InvalidHandle;
  if (!object->flags.none()) return NcStatus::Busy;
  const auto entry = object->nc_mod->library_action;
  return entry != nullptr ? entry(object, action, fb) : NcStatus::NoEntry;
}

bool send_stop(McObj& axis, StopMode mode, float deceleration, FbId fb) {
  if (!LockStopConfig(axis)) return false;
  StopRequest& stop = axis.nc_object->plcopen->stop;
  // Written only under the stop lock, which stays held once the action is accepted.
  stop.mode = mode;
  stop.deceleration = deceleration;
  if (send_action(axis, actions::stop, fb)) return true;
  UnlockStopConfig(axis);
  return false;
}

NcStatus send_structure_action(const McList& list, void* structure, NcAction action, FbId fb) {
  if (list.p_McNcaction_pParStruct == nullptr) return NcStatus::NoEntry;
  return list.p_McNcaction_pParStruct(list.nc_list, structure, nullptr, action, fb);
}

NcStatus GetParIDInfo(const McList& list, ParIdInfoRequest& request, FbId fb) {
  if (list.p_McNcaction_pParStruct == nullptr) return NcStatus::NoEntry;
  std::array<std::uint32_t, 4> scratch{};
  return list.p_McNcaction_pParStruct(list.nc_list, &request, &scratch, actions::describe_par_id,
                                      fb);
}

}  // namespace kvx10::mc
