// MC_QX_ReadAutPosition: the automat's set position, once, in axis units.

#include <kvx10/mc/cam_automat.hpp>

#include "frame/transfer/read_write_par_id.hpp"

namespace kvx10::mc {
namespace {

/// Within the period when the axis has one, counted from its whole-period base.
float in_axis_units(const McModulo& units, std::int32_t raw) {
  if (units.period <= 0) return units.to_units(raw);
  return units.to_units(floor_mod(wrapping_sub(raw, units.actual.base), units.period));
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_ReadAutPosition(MC_QX_ReadAutPosition_typ* fb) {
  using namespace kvx10::mc;
  // A virtual axis has no such parameter: the read goes out with ParID 0, which the drive refuses.
  constexpr ParIdAccess access{.id = kvx10::FbId::ReadAutPosition,
                               .action = kvx10::actions::read_par_id,
                               .par = AxisPar::AutomatSetPosition};
  if (!is_awake(fb)) return;
  ReadWriteParID(*fb, access);
  const McObj* axis = fb->Done ? stored_axis(*fb) : nullptr;
  fb->Position = axis != nullptr ? in_axis_units(axis->modulo, fb->Buffer) : 0.0f;
}
