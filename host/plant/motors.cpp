/*
 * Turns the drive's output into the distance that each motor would travel in a cycle, before
 * brake, blocking and limits apply.
 */
#include <limits>
#include <utility>

#include <kvx10/arithmetic.hpp>
#include <kvx10/host/plants.hpp>

namespace kvx10::host {

void ServoPlant::suit(KVX10AXIS_typ& parameters) const {
  PositionController& loop = parameters.controller.position;
  if (loop.gain != 0) return;
  loop.gain = 50;
  loop.maximum_proportional_action = 1e30F;
}

double ServoPlant::commanded_travel(double seconds) {
  constexpr double max_output = std::numeric_limits<std::int16_t>::max();
  return output() / max_output * speed_at_max_output_ * seconds;
}

double StepperPlant::commanded_travel(double) {
  const std::int32_t change = wrapping_sub(output(), std::exchange(last_output_, output()));
  // A narrow output stepping from 32767 to -32768 changes by -65535; the cast makes that 1 step.
  const std::int32_t steps = has_wide_output() ? change : static_cast<std::int16_t>(change);
  if (enabled()) steps_ += steps;
  return steps * units_per_step_;
}

}  // namespace kvx10::host
