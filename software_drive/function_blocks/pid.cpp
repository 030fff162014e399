// PID: a controller with anti-windup and a filtered derivative.
#include <cmath>

#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

// Computes a proportional, integral and derivative part from the input each cycle and adds them up
// as the result. The constructor installs the cyclic function at once, so the enable input alone
// decides whether it calculates or holds its outputs at zero. Time-dependent factors are worked
// out by update_coefficients when a time parameter is written, which keeps divisions out of the
// cycle.
struct Pid : CyclicBlock {
  explicit Pid(GdvAxis& axis) : CyclicBlock{axis} { element.run<&Pid::pid_cycl_fct>(*this); }

  void pid_cycl_fct() {
    const IntFlo now = input.get();
    // Exchanged before the enable check, so the stored input stays current while disabled and
    // enabling causes no jump in the derivative.
    const IntFlo before = std::exchange(previous_input, now);
    if (enable.get() == 0) {
      result = proportional = integral = derivative = 0.0f;
      return;
    }
    // Whole units are subtracted as integers first: a large position loses no precision in the
    // float, and a wrapped count still gives the small true step.
    const float change = static_cast<float>(wrapping_sub(now.whole, before.whole)) +
                         (now.fraction - before.fraction);
    proportional = gain * as_real(now);
    // The proportional part has priority. With a limit of 10 and a proportional part of 7, the
    // integral is held within -3 to 3; at 12 no room is left and it becomes 0.
    const float room = std::max(0.0f, max_integral - std::abs(proportional));
    integral = std::clamp(integral + proportional * integral_rate, -room, room);
    derivative = gain * derivative_rate * filter_gain * change + (1.0f - filter_gain) * derivative;
    result = derivative + (proportional + integral);
  }

  PositionSource input;  ///< the deviation
  IntegerSource enable;
  float gain = 0.0f;
  float integral_time = 0.0f;  ///< s; 0 switches the integral off
  float max_integral = 0.0f;   ///< limits the proportional and the integral part together
  float derivative_time = 0.0f;
  float filter_time = 0.0f;

  float integral_rate = 0.0f;
  float derivative_rate = 0.0f;
  float filter_gain = 1.0f;

  float result = 0.0f;
  float proportional = 0.0f;
  float integral = 0.0f;
  float derivative = 0.0f;
  IntFlo previous_input;
};

void update_coefficients(const GdvAxis& axis, Pid& block) {
  const float cycle = axis.cycle.seconds;
  // With a cycle of 0.001 s and an integral time of 0.1 s, each cycle adds a hundredth of the
  // proportional part.
  block.integral_rate = block.integral_time == 0.0f ? 0.0f : cycle / block.integral_time;
  block.derivative_rate = block.derivative_time / cycle;
  // At half a cycle or less the filter would never settle.
  block.filter_gain = block.filter_time <= cycle / 2 ? 1.0f : cycle / block.filter_time;
}

// A negative limit still takes effect, as 0, and the caller is told that it was limited. Clamping
// needs this, since a negative room would put its lower bound above the upper.
DriveError pid_wr_i_max(Pid& block, float limit) {
  block.max_integral = std::max(limit, 0.0f);
  return limit < 0.0f ? ErrorCode::ParameterLimited : DriveError{};
}

using enum DfbPar;
using Row = ParRow<Pid>;

constexpr Row rows[] = {
    Row::input<&Pid::input>(PidInput),
    Row::parameter<&Pid::gain>(PidGain),
    Row::parameter<&Pid::integral_time>(PidIntegralTime).then<update_coefficients>(),
    Row::parameter<&Pid::max_integral>(PidMaxIntegral).writer<pid_wr_i_max>(),
    Row::parameter<&Pid::derivative_time>(PidDerivativeTime).then<update_coefficients>(),
    Row::parameter<&Pid::filter_time>(PidFilterTime)
        .range(0.0f, max_real)
        .then<update_coefficients>(),
    Row::reading<&Pid::result>(PidResult),
    Row::input<&Pid::enable>(PidEnableInput),
    Row::reading<&Pid::proportional>(PidProportional),
    Row::parameter<&Pid::integral>(PidIntegral),
    Row::reading<&Pid::derivative>(PidDerivative),
};

}  // namespace

void add_pid_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
