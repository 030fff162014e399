// What the two cam-switch blocks write alike into a CAMCON, the drive function block that switches
// one track: the grid of intervals on the position, and the cams of a record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "frame/block/members.hpp"
#include "frame/dfb/resources.hpp"
#include "frame/network/master_send.hpp"
#include "frame/position/modulo.hpp"
#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {

/// How the drive takes a record that is selected.
enum class RecordSelect : std::uint8_t {
  Keep = 0,
  AtOnce = 2,              ///< Also sets the output for the position of the moment.
  AtIntervalBoundary = 4,  ///< Only with an interval.
};

/// How a CAMCON runs.
enum class TrackMode : std::uint16_t {
  Stopped = 0,
  Running = 2,       ///< Sets the output for the position of the moment, and switches both ways.
  ForwardOnly = 18,  ///< The same, but it does not switch while the position falls.
};

/// What a list to a running track changes, as bits.
enum class TrackChange : std::uint8_t {
  Switches = 1,  ///< The cams of a record.
  Options = 2,   ///< The switching times and the hysteresis.
  Selection = 4,
  Masks = 8,  ///< Which outputs the track reaches.
};

/// Of a block whose `Change` collects the bits.
template <class Fb>
[[nodiscard]] bool has(const Fb& fb, TrackChange change) {
  return (fb.Change & to_underlying(change)) != 0;
}
template <class Fb>
void add(Fb& fb, TrackChange change) {
  fb.Change |= to_underlying(change);
}

/// The intervals of a track [drive units].
struct TrackGrid {
  std::int32_t start = 0;
  std::int32_t interval = 0;
  RecordSelect select = RecordSelect::AtOnce;
};

/// The grid from a `period` [units] (the axis's period when at most one drive unit) and a
/// `start_position` [units] on the axis's intervals. None for a value that is no number or beyond
/// 32 bits.
[[nodiscard]] std::optional<TrackGrid> track_grid(const McModulo& axis, float period,
                                                  float start_position);

/// The cams of a record, each a start and an end [units]; the first whose end is 0 ends them.
struct CamList {
  std::span<const float> on;
  std::span<const float> off;
  /// The first cam is written even if its end is 0, so that the record is never empty.
  bool first_always = false;

  /// How many cams there are.
  [[nodiscard]] std::uint8_t count() const;
};

/// The cams from `next` (0-based) on into the record that the CAMCON edits, as many as fit into
/// `room` entries, and after the last their count. `next` moves on past those written. True when
/// the record is complete.
bool add_cams(ListWriter& list, Dfb camcon, const McModulo& units, const CamList& cams,
              std::uint8_t& next, std::size_t room = AxisParList::capacity);

/// The position and the grid of a track, which must be stopped.
void add_grid(ListWriter& list, Dfb camcon, ParId position, const TrackGrid& grid);

/// Brings the position of the `master` axis, or the master's `par_id`, to the track's drive: the
/// block's `Link` then names where that drive finds it.
template <class Fb>
[[nodiscard]] Obstacle transfer_position(Fb& fb, FbId id, McObj& master, McObj& slave,
                                         ParId par_id = ParId::None) {
  const MasterSendRecord request{.fb = id,
                                 .master = master,
                                 .send_keys = SendKeys{fb.MasterListKey, fb.SendKey},
                                 .slave = &slave,
                                 .receive_keys = ReceiveKeys{fb.ListKey, fb.ReceiveKey},
                                 .par_id = par_id,
                                 .released = !fb.Enable};
  return MasterSendInit(request, fb.Link);
}

/// Of a block that keeps the position axis in `StoredMaster` and the axis of the track's drive in
/// `StoredSlave`: the failure when either is no axis any more.
template <class Fb>
[[nodiscard]] Obstacle lost_axes(const Fb& fb) {
  if (stored_axis(fb) == nullptr) return fail(axisValid(the_library, fb.StoredSlave.get()));
  if (stored_master(fb) == nullptr) return fail(axisValid(the_library, fb.StoredMaster.get()));
  return {};
}

}  // namespace kvx10::mc
