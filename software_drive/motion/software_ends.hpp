// The software end positions, and how distances are measured with and without them.
#pragma once

#include <cstdint>

#include <kvx10/gdv/int_flo.hpp>

namespace kvx10::gdv {

enum class SoftwareEndMode : std::uint32_t {
  Active = 0,            ///< Starts are checked; the axis brakes at an end and reports it.
  Ignored = 1,           ///< The cam automat's positions are passed on as they are.
  Braking = 2,           ///< The axis silently brakes at an end, and follows the cam automat.
  IgnoredFollowing = 3,  ///< The axis follows the cam automat within its limits.
};

/// `to - from`, the shorter way round the 32-bit circle.
constexpr float travel(IntFlo from, IntFlo to) {
  return static_cast<float>(wrapping_sub(to.whole, from.whole)) + (to.fraction - from.fraction);
}

/// `to - from` on an axis that does not wrap.
constexpr float straight_travel(IntFlo from, IntFlo to) {
  return static_cast<float>(std::int64_t{to.whole} - from.whole) + (to.fraction - from.fraction);
}

struct SoftwareEnds {
  bool active() const { return mode == SoftwareEndMode::Active; }

  /// Whether the cam automat's positions go through the profile.
  bool follows_automat() const { return mode >= SoftwareEndMode::Braking; }

  // Negative beyond the end.
  float room_to_positive(IntFlo position) const { return straight_travel(position, {positive}); }
  float room_to_negative(IntFlo position) const { return straight_travel({negative}, position); }

  /// The way to a target. Only an axis without active ends is endless and may wrap.
  float way(IntFlo from, IntFlo target) const {
    return active() ? straight_travel(from, target) : travel(from, target);
  }

  std::int32_t positive = 2'000'000'000;
  std::int32_t negative = -2'000'000'000;
  SoftwareEndMode mode = SoftwareEndMode::Active;
};

}  // namespace kvx10::gdv
