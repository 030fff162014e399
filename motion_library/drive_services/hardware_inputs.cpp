// MC_QX_SetHardwareInputs: the force word goes to the drive as one parameter whenever an input
// changes. Which inputs the drive takes from it is the application's choice, by their force bits.

#include <kvx10/mc/drive_diagnosis.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_SetHardwareInputs_typ;

enum class State : std::uint8_t { Idle = 0, Watch = 1, Send = 2, AwaitWrite = 3 };

constexpr BlockKind<ListLock> kind{.id = FbId::SetHardwareInputs,
                                   .network = NetworkCheck::Before,
                                   .awaits_init = true,
                                   .ends_with_enable = true};

Step start(Instance& fb, const McObj& axis) {
  if (axis.is_virtual()) return fail(ErrorCode::NotForThisAxisType);
  fb.ValidLatch = true;
  fb.UpdatedLatch = false;
  fb.ForceWord = Instance::nothing_written;
  return go_to(State::Watch);
}

bool inputs_changed(const Instance& fb) {
  return fb.ReferenceSwitch != fb.ReferenceSwitchValue || fb.PosHwLimit != fb.PosHwLimitValue ||
         fb.NegHwLimit != fb.NegHwLimitValue || fb.Trigger1 != fb.Trigger1Value ||
         fb.Trigger2 != fb.Trigger2Value;
}

Step watch(Instance& fb) {
  fb.UpdatedLatch = false;
  if (!inputs_changed(fb) && fb.ForceWord != Instance::nothing_written) return stay();
  fb.ReferenceSwitchValue = fb.ReferenceSwitch;
  fb.PosHwLimitValue = fb.PosHwLimit;
  fb.NegHwLimitValue = fb.NegHwLimit;
  fb.Trigger1Value = fb.Trigger1;
  fb.Trigger2Value = fb.Trigger2;
  fb.ForceWord =
      static_cast<std::uint8_t>(fb.ReferenceSwitch | fb.PosHwLimit << 1 | fb.NegHwLimit << 2 |
                                fb.Trigger1 << 3 | fb.Trigger2 << 4);
  return go_to(State::Send);
}

/// The NC manager reads the word from the instance.
Step send(Instance& fb, McObj& axis) {
  if (!take_list(axis, fb.ListKey)) return retry();
  if (send_service(axis, actions::write_par_id, ParId::InputForceValues, &fb.ForceWord, kind.id)) {
    return next_call(State::AwaitWrite);
  }
  unlockMcObjParArray(axis, fb.ListKey);
  return retry();
}

/// `Updated` shows for the one call up to the next look at the inputs.
Step await_write(Instance& fb, McObj& axis) {
  switch (poll_service(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: fb.UpdatedLatch = true; return next_call(State::Watch);
    default: return fail(ErrorCode::DriveError);
  }
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Watch: return watch(fb);
    case State::Send: return send(fb, axis);
    case State::AwaitWrite: return await_write(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_SetHardwareInputs(MC_QX_SetHardwareInputs_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  fb->Updated = fb->UpdatedLatch && fb->Valid;
}
