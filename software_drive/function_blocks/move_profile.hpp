// The course of a move from rest to rest over time, as the MPGEN block plans it.
#pragma once

#include <array>
#include <cstddef>

#include "cam/math/compensation_gear.hpp"
#include "cam/math/profile.hpp"

namespace kvx10::gdv {

struct TravelLimits {
  float speed = 1.0f;         ///< units/s
  float acceleration = 1.0f;  ///< units/s²

  /// The longest move that fits into `time`.
  float reach(float time) const;
};

class MoveProfile {
 public:
  /// The quickest move: full acceleration, a cruise, full deceleration.
  void calc_yt_poly3(float distance, TravelLimits limits);

  /// The gentlest move that takes exactly `duration`. Returns how many of the two limits it has
  /// to exceed.
  int calc_yt_poly7(float distance, float duration, TravelLimits limits);

  float duration() const { return duration_; }

  /// The distance covered after `time`.
  float at(float time) const { return value_at(Polynomials{segments_.data(), count_}, time); }

 private:
  std::array<CamPolynomial, gear_sections> segments_{};
  std::size_t count_ = 1;
  float duration_ = 0.0f;
};

}  // namespace kvx10::gdv
