/*
 * Raises events as the master passes start positions that repeat at a fixed interval. Record 0
 * holds the interval and the others the relative distances, chained by `next`. `aim` sets the base
 * one interval before the next start position, and `watch` walks the chain from there, one record
 * per event.
 */
#include "cam/event_sources.hpp"

#include <span>
#include <utility>

#include "cam/long_distance.hpp"

namespace kvx10::gdv {

DriveError StartPositions::set_interval(std::int32_t interval) {
  for (const CamAutStartPos& relative : std::span{records}.subspan(1)) {
    if (auto error = check_range_i4(interval, relative.threshold, max_integer)) return error;
  }
  records[0].threshold = interval;
  return {};
}

DriveError StartPositions::set_relative(std::uint32_t index, std::int32_t position) {
  // Index 1 follows record 0, whose threshold is the interval and not a position, so its lower
  // bound is 0.
  CamAutStartPos& before = records[index - 1];
  if (auto error = check_range_i4(position, index == 1 ? 0 : before.threshold, interval())) {
    return error;
  }
  records[index].threshold = position;
  before.next = index;
  return {};
}

void StartPositions::aim(IntFlo master, IntFlo additive_master) {
  // An R4 master brings its whole units in the fraction.
  const IntFlo position = renormalised(master.whole, master.fraction);
  // Rounded up: a start position exactly at the master still lies ahead.
  const std::int64_t passed =
      std::int64_t{wrapping_sub(position.whole, first)} + (position.fraction > 0.0f ? 1 : 0);
  // With interval 100 and `first` 0, a master at 250 gives `next` 300 and a base of 200.
  const std::int64_t next = first + (passed > 0 ? round_up(passed, interval()) : 0);
  base = IntFlo{wrap(next - interval())} + additive_master;
  watched = 0;
}

EventBits StartPositions::watch(IntFlo master) {
  if (!(long_distance(base, master) >= records[watched].threshold)) return 0;
  const std::size_t reached = std::exchange(watched, records[watched].next);
  if (reached != 0) return bit(EventCode::RelativeStart1 + (reached - 1));
  base.whole = wrapping_add(base.whole, interval());
  return bit(EventCode::StartPosition);
}

}  // namespace kvx10::gdv
