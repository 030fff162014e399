#include "encoder/position_filter.hpp"

#include <cmath>
#include <utility>

#include <kvx10/gdv/drive_error.hpp>

namespace kvx10::gdv {
namespace {

constexpr float min_filter_cycles = 7;
constexpr float bandwidth_per_filter_time = 4.25f;

}  // namespace

bool PositionFilter::restart(IntFlo position, float cycle_time) {
  output_ = last_input_ = position;
  lead_ = previous_lead_ = proportional_speed_ = integral_speed_ = 0;

  const bool extrapolates = extrapolation_time >= epsilon;
  lead_decay_ = extrapolates ? std::exp(-2 * cycle_time / extrapolation_time) : 0;
  lead_gain_ = extrapolates ? lead_decay_ * 4 * cycle_time / extrapolation_time : 0;

  if (filter_time < min_filter_cycles * cycle_time) filter_time = 0;
  const float bandwidth =
      filter_time > 0 ? bandwidth_per_filter_time * cycle_time / filter_time : 0;
  integral_gain_ = 0.5f * (bandwidth * bandwidth);
  proportional_gain_ = 4 * integral_gain_;
  speed_decay_ = 1 - 2 * bandwidth;
  return extrapolates || filter_time > 0;
}

IntFlo PositionFilter::step(IntFlo position) {
  const float lead = lead_;
  const float change = difference(position, std::exchange(last_input_, position));
  lead_ = change * lead_gain_ + lead_decay_ * (2 * lead - lead_decay_ * previous_lead_);
  previous_lead_ = lead;
  if (filter_time < epsilon) return output_ = position + lead;

  output_ += proportional_speed_ + integral_speed_;
  const float error = difference(position, output_) + lead;
  integral_speed_ += integral_gain_ * error;
  proportional_speed_ = speed_decay_ * proportional_speed_ + proportional_gain_ * error;
  return output_;
}

}  // namespace kvx10::gdv
