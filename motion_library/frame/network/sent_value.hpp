// What a drive sends to other drives, as the controller sees it in every cycle, and the following
// of such a position over the sender's period.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/mc/status.hpp>

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// What the axis's drive sends on a send channel (0 to 2) in drive units; nothing when the
/// controller's frame does not carry the drive's send data.
[[nodiscard]] std::optional<CyclicPosition> sent_value(const McObj& axis, std::size_t send_index);

/// Where a block that follows a sent position keeps its whole-period base, and the count of the
/// axis's re-bases that it has seen.
struct PeriodBase {
  std::int32_t& base;
  std::uint8_t& rebases;
};

/// Takes the axis's base as it stands now.
void start_following(const McObj& axis, PeriodBase follower);

/// The sent position in axis units: within the axis's period if it has one, moved on by at most one
/// period a call; the sum of the whole part and the fraction otherwise.
[[nodiscard]] CyclicPosition follow_period(const McObj& axis, PeriodBase follower,
                                           CyclicPosition sent);

}  // namespace kvx10::mc
