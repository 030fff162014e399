#include "frame/dfb/shift_reset.hpp"

#include "frame/dfb/resources.hpp"

namespace kvx10::mc {
namespace {

/// A shift of a higher mode outlasts a coupling, if it was made within one.
constexpr std::uint16_t highest_mode_to_reset = 1;

/// All blocks of one kind of shift use the profile generator that is held in the name of `user`.
void ResetShift(McObj& axis, FbId user, ListWriter& list) {
  Shift& shift = shift_of(axis, user);
  std::uint16_t index = 0;
  shift.was_reset = DfbFind(axis, {DfbType::Mpgen, user}, index) == ErrorCode::None &&
                    (shift.mode <= highest_mode_to_reset || shift.active);
  if (!shift.was_reset) return;
  shift.active = false;
  list.add(Dfb{index}[DfbPar::MpgenTarget], 0);
}

}  // namespace

bool ResetPhaseAndOffsetShift(McObj& axis, ListWriter& list) {
  const DfbLock lock{axis};
  if (!lock) return false;
  ResetShift(axis, FbId::QxPhasing, list);
  ResetShift(axis, FbId::Offset, list);
  return true;
}

}  // namespace kvx10::mc
