#include "motion/jolt_filter.hpp"

#include <algorithm>
#include <utility>

namespace kvx10::gdv {

void JoltFilter::set_jolt_cycles(std::int32_t jolt_cycles) {
  length_ = std::clamp(jolt_cycles, 0, max_jolt_cycles) + 1;
  inverse_length_ = 1.0f / static_cast<float>(length_);
  cursor_ = 0;
}

IntFlo JoltFilter::init_ruck_filter(IntFlo output, float speed) {
  cursor_ = 0;
  average_ = output;
  filling_ = true;
  assumed_speed_ = speed;
  assumed_oldest_ = output + -lag(speed);
  return inv_ruck_filter_x(output, speed);
}

IntFlo JoltFilter::replace_oldest(IntFlo input) {
  IntFlo oldest = std::exchange(ring_[cursor_], input);
  if (filling_) oldest = std::exchange(assumed_oldest_, assumed_oldest_ + assumed_speed_);
  if (++cursor_ == length_) {
    cursor_ = 0;
    filling_ = false;
  }
  return oldest;
}

IntFlo JoltFilter::step(IntFlo input) {
  const IntFlo oldest = replace_oldest(input);

  // The whole units are divided as integers, so the average stays exact at any position.
  const std::int32_t span = wrapping_sub(input.whole, oldest.whole);
  const std::int32_t quotient = saturate(static_cast<float>(span) * inverse_length_);
  const auto remainder = static_cast<float>(wrapping_sub(span, wrapping_mul(length_, quotient)));
  const float rest = (remainder + input.fraction - oldest.fraction) / static_cast<float>(length_);
  average_ = renormalised(wrapping_add(average_.whole, quotient), rest + average_.fraction);
  return average_;
}

}  // namespace kvx10::gdv
