// MC_ReadStatus.

#include <kvx10/mc/status.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_ReadStatus_typ;

enum class State : std::uint8_t { Idle = 0, Reading = 1 };

constexpr BlockKind<> kind{.id = FbId::ReadStatus,
                           .network = NetworkCheck::Never,
                           .ends_with_enable = true,
                           .watches_axis = true};

// All eight outputs are compared with one state, so at most one of them is true, and a state
// without an output clears them all.
void show(Instance& fb, PlcopenState state) {
  fb.Disabled = state == PlcopenState::Disabled;
  fb.StandStill = state == PlcopenState::StandStill;
  fb.Homing = state == PlcopenState::Homing;
  fb.Errorstop = state == PlcopenState::ErrorStop;
  fb.Stopping = state == PlcopenState::Stopping;
  fb.DiscreteMotion = state == PlcopenState::DiscreteMotion;
  fb.ContinuousMotion = state == PlcopenState::ContinuousMotion;
  fb.SynchronizedMotion = state == PlcopenState::SynchronizedMotion;
}

/// A state that has no output is an error only for as long as it lasts.
Step read(Instance& fb, const McObj& axis) {
  const PlcopenState state = plcopen_state(axis.state);
  show(fb, state);
  // This relies on the states with an output standing no later than SynchronizedMotion. A later
  // one gives UnknownAxisState, but the block stays in Reading, so the next known state makes
  // Valid true again.
  fb.Valid = state <= PlcopenState::SynchronizedMotion;
  fb.InternalErrorID = fb.Valid ? ErrorCode::None : ErrorCode::UnknownAxisState;
  return stay();
}

Step pass(Instance& fb, McObj& axis) {
  return is_in(fb, State::Idle) ? go_to(State::Reading).traced() : read(fb, axis);
}

}  // namespace
}  // namespace kvx10::mc

void MC_ReadStatus(MC_ReadStatus_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  // Unknown matches none of the outputs, so they are all false unless read sets one in this call.
  show(*fb, kvx10::PlcopenState::Unknown);
  run_block(*fb, kind, pass);
}
