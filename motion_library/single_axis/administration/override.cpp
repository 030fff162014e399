// MC_SetOverride.

#include <kvx10/mc/override.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_SetOverride_typ;

// `pass` leaves `Idle` for `Applying` on the first run, and the factors are first checked and set
// on the run after that.
enum class State : std::uint8_t { Idle = 0, Applying = 2 };

constexpr BlockKind<> kind{.id = FbId::SetOverride,
                           .network = NetworkCheck::Before,
                           .awaits_init = true,
                           .ends_with_enable = true,
                           .watches_axis = true};

// NaN fails these comparisons and is refused. A `VelFactor` of 0 passes, but an `AccFactor` of 0
// does not.
bool factors_are_valid(const Instance& fb) {
  constexpr float highest = 2;
  constexpr double lowest_for_ramps = 5e-05;  // What still rounds to 0.01 %.
  return fb.VelFactor >= 0 && fb.VelFactor <= highest &&
         static_cast<double>(fb.AccFactor) >= lowest_for_ramps && fb.AccFactor <= highest;
}

Step apply(Instance& fb, McObj& axis) {
  if (!factors_are_valid(fb)) return fail(ErrorCode::InvalidInput);
  // An axis that follows cyclic set values in step must not fall behind them.
  const bool suspended = axis.state == McAxisState::CyclicSynchronized;
  fb.VelFactorValue = suspended ? 1 : fb.VelFactor;
  fb.AccFactorValue = suspended ? 1 : fb.AccFactor;
  SetOverride(axis, fb.VelFactorValue, fb.AccFactorValue);
  // The axis keeps the requested factors even while 1 is applied: with `VelFactor` 0.5 in
  // `CyclicSynchronized`, `VelFactorValue` is 1 and `velocity_factor` 0.5.
  axis.velocity_factor = fb.VelFactor;
  axis.acceleration_factor = fb.AccFactor;
  // Staying in `Applying` repeats the check and the setting, so changed inputs need no new edge of
  // `Enable`.
  return stay();
}

Step pass(Instance& fb, McObj& axis) {
  return is_in(fb, State::Idle) ? go_to(State::Applying).traced() : apply(fb, axis);
}

}  // namespace
}  // namespace kvx10::mc

void MC_SetOverride(MC_SetOverride_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  fb->Enabled = is_in(*fb, State::Applying);
}
