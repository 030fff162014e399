// Delays the set position so that it meets the actual position when the hardware reports it.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/gdv/int_flo.hpp>

namespace kvx10::gdv {

class DelayFifo {
 public:
  static constexpr std::int32_t max_cycles = 150;

  struct Taps {
    IntFlo delayed;    ///< The position of `total_cycles` ago.
    IntFlo predicted;  ///< `predict_cycles` ahead of that.
  };

  std::int32_t total_cycles() const { return total_cycles_; }
  std::int32_t predict_cycles() const { return predict_cycles_; }

  /// Needs 0 <= predict <= total <= max_cycles, and a restart afterwards.
  void resize(std::int32_t total, std::int32_t predict) {
    total_cycles_ = total;
    predict_cycles_ = predict;
  }

  /// Each tap gives its warm-up position until the ring has real history for it.
  void restart(Taps warm_up) {
    warm_up_ = warm_up;
    delay_warming_ = prediction_warming_ = true;
    write_ = 0;
    prediction_ = predict_cycles_;
  }

  Taps push(IntFlo position) {
    // Without a delay the ring would only hand back what it has just been given. Its slot is never
    // read again: a new delay comes with a restart, which fills the ring afresh.
    if (total_cycles_ == 0 && !delay_warming_ && !prediction_warming_) return {position, position};
    ring_[write_] = position;
    write_ = after(write_);
    prediction_ = after(prediction_);
    const Taps taps{delay_warming_ ? warm_up_.delayed : ring_[write_],
                    prediction_warming_ ? warm_up_.predicted : ring_[prediction_]};
    delay_warming_ = delay_warming_ && write_ != 0;
    prediction_warming_ = prediction_warming_ && prediction_ != 0;
    return taps;
  }

 private:
  std::int32_t after(std::int32_t index) const { return index == total_cycles_ ? 0 : index + 1; }

  // What `push` reads of a FIFO without delay leads.
  std::int32_t total_cycles_ = 0;
  bool delay_warming_ = true;
  bool prediction_warming_ = true;
  std::int32_t predict_cycles_ = 0;
  std::int32_t write_ = 0;
  std::int32_t prediction_ = 0;
  Taps warm_up_;
  std::array<IntFlo, max_cycles + 1> ring_{};
};

}  // namespace kvx10::gdv
