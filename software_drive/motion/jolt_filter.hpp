// Turns the generator's jumps in acceleration into ramps, by averaging its last n positions.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/gdv/int_flo.hpp>

namespace kvx10::gdv {

class JoltFilter {
 public:
  static constexpr std::int32_t max_jolt_cycles = 500;

  std::int32_t length() const { return length_; }

  /// Averages over `jolt_cycles` + 1 positions from the next restart on.
  void set_jolt_cycles(std::int32_t jolt_cycles);

  /// The newest input of a filter that has long run at `speed` and now puts out `output`.
  IntFlo inv_ruck_filter_x(IntFlo output, float speed) const { return output + lag(speed); }

  /// Assumes such a history, so that the output carries on without a step. Returns that input.
  IntFlo init_ruck_filter(IntFlo output, float speed);

  /// Takes the next input and returns the new average, in constant time.
  IntFlo step(IntFlo input);

 private:
  float lag(float speed) const { return speed * 0.5f * static_cast<float>(length_ - 1); }
  IntFlo replace_oldest(IntFlo input);

  std::int32_t length_ = 1;
  float inverse_length_ = 1;
  std::int32_t cursor_ = 0;
  IntFlo average_;

  // Until the ring has been filled once, the positions that leave it are those assumed at restart.
  bool filling_ = true;
  float assumed_speed_ = 0;
  IntFlo assumed_oldest_;

  std::array<IntFlo, max_jolt_cycles + 1> ring_{};
};

}  // namespace kvx10::gdv
