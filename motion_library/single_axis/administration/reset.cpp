// MC_Reset. It must work on an axis that has failed in any way, so it waits for no initialisation.

#include <kvx10/mc/reset.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_Reset_typ;

enum class State : std::uint8_t { Idle = 0, Acknowledge = 1, Finished = 2 };

constexpr BlockKind<> kind{.id = FbId::Reset,
                           .finished = State::Finished,
                           .network = NetworkCheck::Never,
                           .watches_axis = true};

McAxisState state_after_error(const McObj& axis) {
  const McAxisState resting = resting_state(axis);
  const bool stop_holds = axis.pending_state == McAxisState::Stopping;
  return stop_holds && resting != McAxisState::Disabled ? McAxisState::Stopping : resting;
}

/// The axis leaves ErrorStop only once it stands: a stop of the drive's own would put it straight
/// back there, and the frame's stop of a movement left from a lost drive is not through yet.
bool still_stopping(const McObj& axis) {
  if (axis.app->movement.detail == MovementDetail::StoppedByDrive) return true;
  return axis.init.unowned_movement != UnownedMovement::None && axis.network_up();
}

Step acknowledge(McObj& axis) {
  if (still_stopping(axis)) return stay();
  if (axis.app->message.count() != 0) {
    (void)send_action(axis, actions::acknowledge, kind.id);
    return stay();
  }
  const McObjLock lock{axis};
  if (!lock) return retry();
  const bool in_error = axis.state == McAxisState::ErrorStop;
  if (in_error) release_axis(axis);
  if (!checkNWStatus(&axis)) {
    axis.set_state(McAxisState::ErrorStop);
    return fail(ErrorCode::CommunicationLost);
  }
  if (in_error) axis.set_state(state_after_error(axis));
  return done().traced();
}

Step pass(const Instance& fb, McObj& axis) {
  return is_in(fb, State::Idle) ? go_to(State::Acknowledge) : acknowledge(axis);
}

}  // namespace
}  // namespace kvx10::mc

void MC_Reset(MC_Reset_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
