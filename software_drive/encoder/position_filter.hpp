// An optional second-order filter with extrapolation for an encoder's position.
#pragma once

#include <kvx10/gdv/int_flo.hpp>

namespace kvx10::gdv {

class PositionFilter {
 public:
  /// Takes over the two times, and returns whether the filter is on: a filter time below seven
  /// cycles switches it off, and so does no extrapolation time. Its owner keeps that, and steps
  /// the filter while it is on.
  [[nodiscard]] bool restart(IntFlo position, float cycle_time);

  IntFlo step(IntFlo position);

  float filter_time = 0;         ///< s
  float extrapolation_time = 0;  ///< s

 private:
  IntFlo output_;
  IntFlo last_input_;

  float lead_ = 0;  ///< The extrapolation, in units.
  float previous_lead_ = 0;
  float lead_decay_ = 0;
  float lead_gain_ = 0;

  float proportional_speed_ = 0;
  float integral_speed_ = 0;
  float integral_gain_ = 0;
  float proportional_gain_ = 1;
  float speed_decay_ = 0;
};

}  // namespace kvx10::gdv
