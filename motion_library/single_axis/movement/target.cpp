#include "single_axis/movement/target.hpp"

namespace kvx10::mc {

void InitCommandedOffsetAndPosition(McObj& axis) {
  McModulo& modulo = axis.modulo;
  const std::int32_t position = axis.app->monitor.position;
  const std::int32_t offset = modulo.period > 0 ? position / modulo.period * modulo.period : 0;
  modulo.commanded = {offset, position};
  modulo.actual.base = 0;
  axis.parameters.commanded_position = modulo.to_units(position - offset);
}

bool request_absolute_target(McObj& axis, FbId fb) {
  const McObjLock lock{axis};
  const ParId par_id = axis.par_id(AxisPar::AbsoluteTargetPosition);
  return lock && send_service(axis, actions::read_par_id, par_id, axis.service_cell.data(), fb);
}

Transfer poll_absolute_target(McObj& axis, std::uint8_t& key, std::int32_t target) {
  const Transfer result = service_result(axis);
  if (result == Transfer::Done) {
    McModulo& modulo = axis.modulo;
    const std::int32_t in_period = modulo.period > 0 ? floor_mod(target, modulo.period) : target;
    modulo.commanded = {wrapping_sub(service_value<std::int32_t>(axis), in_period), in_period};
    axis.parameters.commanded_position = modulo.to_units(in_period);
  }
  if (result != Transfer::Running) unlockMcObjParArray(axis, key);
  return result;
}

}  // namespace kvx10::mc
