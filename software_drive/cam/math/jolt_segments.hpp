// Builds a motion out of segments of constant jolt, as the polynomials of a cam profile.
#pragma once

#include <cstddef>
#include <limits>
#include <span>

#include <kvx10/cam_profile.hpp>

namespace kvx10::gdv {

/// Times, speeds and distances below this count as 0.
inline constexpr float negligible = std::numeric_limits<float>::epsilon();

/// A change of speed: the acceleration rises to its peak, stays there and falls back to 0.
struct SpeedRamp {
  float jolt_time = 0.0f;  ///< of the rise, and again of the fall
  float hold_time = 0.0f;
  float peak = 0.0f;

  /// The gentlest ramp that averages `mean` over `duration`. Its peak is `limit` at most; `load`,
  /// the share of `limit` that `mean` takes, is above 1 when that is impossible, and the
  /// acceleration then jumps to `mean`.
  static SpeedRamp shaped(float duration, float mean, float limit, float load);
};

/// Appends segments to a profile so that position and speed carry on from one to the next.
class JoltSegments {
 public:
  /// Times become master distances at `master_speed`; at 1 the profile runs over time itself.
  JoltSegments(std::span<CamPolynomial> records, float start_speed, float master_speed)
      : records_{records}, speed_{start_speed}, master_speed_{master_speed} {}

  /// Adds three segments.
  JoltSegments& ramp(const SpeedRamp& ramp);
  /// Adds one segment.
  JoltSegments& cruise(float duration) { return add(duration, 0.0f, 0.0f); }
  /// Adds one segment. The whole record is written, so nothing of an earlier profile remains.
  JoltSegments& add(float duration, float acceleration, float jolt);

  float master_length() const { return master_length_; }
  float slave_length() const { return slave_length_; }

 private:
  std::span<CamPolynomial> records_;
  std::size_t count_ = 0;
  float master_length_ = 0.0f;
  float slave_length_ = 0.0f;
  float speed_;
  float master_speed_;
};

}  // namespace kvx10::gdv
