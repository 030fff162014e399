/*
 * Converts the settings of a cam track to drive units and appends them to a parameter list for a
 * CAMCON. track_grid only calculates and may refuse its input, while add_grid and add_cams only
 * append, so sending is left to the caller. A record too long for one list takes several calls of
 * add_cams, between which the caller keeps `next`.
 */
#include "coupling/cam_track.hpp"

#include <cmath>
#include <limits>

#include "frame/automat/units.hpp"

namespace kvx10::mc {
namespace {

/// The interval of a track on a position that has no period, and none given.
constexpr std::int32_t endless_interval = 1 << 30;
constexpr std::size_t entries_per_cam = 3;

}  // namespace

std::optional<TrackGrid> track_grid(const McModulo& axis, float period, float start_position) {
  // A NaN would fail the comparison with the reciprocal below and pass for "no period given".
  if (!std::isfinite(period)) return std::nullopt;
  const auto offset = to_drive_position(axis, start_position);
  if (!offset) return std::nullopt;
  TrackGrid grid{.start = *offset};
  if (axis.period > 0) {
    grid.start = wrapping_add(grid.start, wrapping_add(axis.period, axis.actual.base));
  }
  if (period > axis.reciprocal) {
    const auto interval = to_drive_interval(axis, period);
    // The interval is converted as unsigned but stored as signed, so the upper half of the range
    // is refused.
    if (!interval ||
        *interval > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
      return std::nullopt;
    grid.interval = static_cast<std::int32_t>(*interval);
    grid.select = RecordSelect::AtIntervalBoundary;
  } else if (axis.period > 0) {
    grid.interval = axis.period;
    grid.select = RecordSelect::AtIntervalBoundary;
  } else {
    grid.interval = endless_interval;
  }
  return grid;
}

std::uint8_t CamList::count() const {
  std::size_t cams = 0;
  while (cams < off.size() && (off[cams] != 0.0f || (cams == 0 && first_always))) ++cams;
  return static_cast<std::uint8_t>(cams);
}

bool add_cams(ListWriter& list, Dfb camcon, const McModulo& units, const CamList& cams,
              std::uint8_t& next, std::size_t room) {
  const std::uint8_t count = cams.count();
  // The strict comparison keeps one entry free for the count: room 10 takes three cams and leaves
  // 1.
  for (; next < count && room > entries_per_cam; ++next, room -= entries_per_cam) {
    list.add(camcon[DfbPar::CamconCamIndex], std::uint32_t{next + 1U});
    list.add(camcon[DfbPar::CamconCamStart], units.to_drive(cams.on[next]));
    list.add(camcon[DfbPar::CamconCamEnd], units.to_drive(cams.off[next]));
  }
  if (next < count || room == 0) return false;
  list.add(camcon[DfbPar::CamconCamCount], std::uint32_t{count});
  return true;
}

void add_grid(ListWriter& list, Dfb camcon, ParId position, const TrackGrid& grid) {
  list.add(camcon[DfbPar::CamconInput], position);
  list.add(camcon[DfbPar::CamconStartPosition], grid.start);
  list.add(camcon[DfbPar::CamconInterval], grid.interval);
}

}  // namespace kvx10::mc
