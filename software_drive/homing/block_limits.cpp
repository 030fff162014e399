// The speed error is monitored only by drives that replace its parameters, so it is reached through
// the parameter table.

#include "homing/block_limits.hpp"

#include <cmath>
#include <tuple>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

template <class T>
T value_of(GdvAxis& axis, ParId id) {
  std::uint32_t word = 0;
  return read_parameter(axis, id, word) ? T{} : from_word<T>(word);
}

DriveError set_speed_error_limit(GdvAxis& axis, float limit) {
  if (value_of<std::uint32_t>(axis, ParId::SpeedErrorMonitoringMode) == 0) return {};
  return write_parameter(axis, make_write(ParId::SpeedErrorStopLimit, limit));
}

}  // namespace

DriveError use_block_limits(GdvAxis& axis) {
  Homing& homing = axis.homing;
  homing.saved_lag_error_limit = axis.loop.lag_stop_limit;
  homing.saved_speed_error_limit = value_of<float>(axis, ParId::SpeedErrorStopLimit);

  const float lag_error = homing.parameters.stop_lag_error;
  const float revolutions_per_unit =
      std::abs(axis.position_encoder().scaling.signed_revolutions_per_unit);
  DriveError error = lreg_wr_axlim_ds_stop(axis.loop, lag_error);
  if (!error)
    error = set_speed_error_limit(axis, lag_error * axis.loop.gain * revolutions_per_unit);
  if (error) reset_limits(axis);
  return error;
}

void reset_limits(GdvAxis& axis) {
  // Both values have been accepted before.
  std::ignore = lreg_wr_axlim_ds_stop(axis.loop, axis.homing.saved_lag_error_limit);
  std::ignore = set_speed_error_limit(axis, axis.homing.saved_speed_error_limit);
}

}  // namespace kvx10::gdv
