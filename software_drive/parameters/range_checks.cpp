#include <cmath>

#include <kvx10/gdv/drive_error.hpp>

namespace kvx10::gdv {

DriveError check_range_fl(float value, float min, float max) {
  if (!std::isnormal(value) && value != 0) return ErrorCode::InvalidFloat;
  if (value > max) return {ErrorCode::RealAboveMaximum, max};
  if (value < min) return {ErrorCode::RealBelowMinimum, min};
  return {};
}

DriveError check_range_ui4(std::uint32_t value, std::uint32_t min, std::uint32_t max) {
  if (value > max) return {ErrorCode::UnsignedAboveMaximum, max};
  if (value < min) return {ErrorCode::UnsignedBelowMinimum, min};
  return {};
}

DriveError check_range_i4(std::int32_t value, std::int32_t min, std::int32_t max) {
  if (value > max) return {ErrorCode::SignedAboveMaximum, max};
  if (value < min) return {ErrorCode::SignedBelowMinimum, min};
  return {};
}

DriveError check_range_ui4_par(ParId setting, std::uint32_t value, std::uint32_t min,
                               std::uint32_t max) {
  if (value > max) return {ErrorCode::NecessaryParameterTooHigh, setting};
  if (value < min) return {ErrorCode::NecessaryParameterTooLow, setting};
  return {};
}

DriveError limit_wrn_range_fl(float& value, float min, float max) {
  if (value >= min && value <= max) return {};
  value = value < min ? min : max;
  return ErrorCode::ParameterLimited;
}

DriveError err_resp() { return ErrorCode::FunctionNotSupported; }

}  // namespace kvx10::gdv
