// A cam profile evaluated on the controller, without a drive: the slave position at a master
// position, and the master position at which the profile reaches a slave position.
//
// Both take positions in scaled units: the profile's master position times `master_factor`, and
// its slave value times `slave_factor`. They write their result only when they answer
// `ErrorCode::None`, and they run in the caller's task without allocating.
#pragma once

#include <cstdint>
#include <limits>

#include <kvx10/cam_profile.hpp>
#include <kvx10/error_code.hpp>

namespace kvx10::mc {

/// The absolute tolerance with which cam calculations compare positions: 2⁻²³.
inline constexpr float cam_tolerance = std::numeric_limits<float>::epsilon();

/// Whether `a` lies beyond `b` by more than the tolerance. False when either is no number.
[[nodiscard]] constexpr bool exceeds(float a, float b) { return b + cam_tolerance < a; }

/// What every reader asks of a profile: an address (29257), 1 to 64 polynomials (29300) and a
/// last section that ends at the master period (29217).
[[nodiscard]] ErrorCode check_cam_profile(const CamProfileData* profile);

/// The value of the profile at the end of its period: where it starts plus its slave travel.
[[nodiscard]] float cam_period_end_value(const CamProfileData& profile);

/// The polynomial that holds `master` [profile units]: the first that does not end before it, or
/// the last one. Requires a valid count.
[[nodiscard]] std::size_t cam_segment_of(const CamProfileData& profile, float master);

/// The slave position at `master` [master units × `master_factor`], times `slave_factor`. Errors:
/// those of `check_cam_profile`, and 29217 for a factor of 0 or a position outside the period. At
/// the end of the period the value comes from the header, not from the last polynomial.
[[nodiscard]] ErrorCode camSlavePosition(const CamProfileData* profile, float master,
                                         std::uint32_t master_factor, std::int32_t slave_factor,
                                         float& result);

/// The master position [scaled units] after which the profile passes `slave` [scaled units],
/// searched forward from `start` in steps of one scaled unit, falling or rising as the value at
/// `start` says. It neither interpolates nor wraps round the period, and may take up to
/// `MasterPeriod × master_factor` steps: keep that small or start near the answer.
///
/// Answers `ErrorCode::None` without a result for a slave factor of 0 and a `slave` of 0, and for
/// a start beyond the last section when `slave` is the period's end value. Errors: those of
/// `camSlavePosition`, 29217 also for a slave factor of 0 with another `slave`, or a `slave` that
/// is no number, and 29301 when the profile does not pass it before the end of the period.
[[nodiscard]] ErrorCode camMasterPosition(const CamProfileData* profile, float start, float slave,
                                          std::uint32_t master_factor, std::int32_t slave_factor,
                                          float& result);

}  // namespace kvx10::mc
