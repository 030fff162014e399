/*
 * Reads a position from the drive-to-drive data in the controller's frame and converts it to axis
 * units. The whole-period base belongs to the calling block, which lends it by reference, so each
 * block follows the axis at its own pace.
 */
#include "frame/network/sent_value.hpp"

#include <kvx10/arithmetic.hpp>
#include <kvx10/bytes.hpp>

namespace kvx10::mc {
namespace {

/// [drive units]
float position_in_period(const McObj& axis, PeriodBase follower, CyclicPosition sent) {
  const std::int32_t period = axis.modulo.period;
  if (period == 0) return static_cast<float>(sent.Integer) + sent.Real;
  // The axis has begun to track its position afresh since the block last looked.
  if (follower.rebases != axis.rebases) start_following(axis, follower);

  const float position = static_cast<float>(wrapping_sub(sent.Integer, follower.base)) + sent.Real;
  // With a period of 3600 and a base of 7200, a sent 10810 lies at 3610: the base moves to 10800
  // and the result is 10.
  const std::int32_t step = position >= static_cast<float>(period) ? period
                            : position < 0                         ? -period
                                                                   : 0;
  follower.base = wrapping_add(follower.base, step);
  return position - static_cast<float>(step);
}

}  // namespace

std::optional<CyclicPosition> sent_value(const McObj& axis, std::size_t send_index) {
  const CyclicDataPoint& sent = axis.channel->data_points->drive_to_drive;
  if (!sent.created || sent.buffer == nullptr) return std::nullopt;
  ByteReader slot{Bytes{sent.buffer, sent.length}};
  slot.skip(send_index * sizeof(CyclicPosition));
  // Braces evaluate left to right, which the reader relies on: the integer comes first in the
  // slot, then the fraction.
  return CyclicPosition{slot.le<std::int32_t>(), slot.le<float>()};
}

void start_following(const McObj& axis, PeriodBase follower) {
  follower.base = axis.modulo.actual.base;
  follower.rebases = axis.rebases;
}

CyclicPosition follow_period(const McObj& axis, PeriodBase follower, CyclicPosition sent) {
  const double units =
      static_cast<double>(position_in_period(axis, follower, sent)) * axis.modulo.exact_reciprocal;
  const auto whole = saturate<std::int32_t>(units);
  return {whole, static_cast<float>(units - whole)};
}

}  // namespace kvx10::mc
