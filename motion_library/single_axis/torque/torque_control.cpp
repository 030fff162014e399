// MC_TorqueControl. It loads the torque controller and starts torque mode, then follows the
// drive's torque status until another block takes the axis:
//
//   Idle -> Convert -> ReadStatus -> Load -> AwaitList -> InTorqueMode
//
// A new edge of Execute starts it afresh and sends only what has changed. It never ends torque
// mode: the movement that follows takes the axis back to the position controller.

#include <kvx10/mc/torque.hpp>

#include "frame/cyclic/slot_setup.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/movement/torque_drive.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_TorqueControl_typ;

// Load to InTorqueMode is the range that supervise watches fully. AwaitList lies above it, where
// only the status is read, and Convert and ReadStatus lie below, before the cyclic read is ready.
enum class State : std::uint8_t {
  Idle = 0,
  Convert = 1,
  ReadStatus = 6,  ///< Also 7 and 8, the steps of the cyclic read.
  Load = 30,
  InTorqueMode = 100,
  AwaitList = 200,
};

constexpr BlockKind<ListLock, CyclicLock> kind{.id = FbId::TorqueControl,
                                               .aborted = CommonState::Failed};

bool is_between(const Instance& fb, State first, State last) {
  return fb.State >= to_underlying(first) && fb.State <= to_underlying(last);
}

Step start(Instance& fb, McObj& axis) {
  // Marks from the run before must not hold back or show InTorque in this one.
  fb.InTorqueLatch = fb.InTorqueHold = fb.NewTorqueSent = false;
  fb.NextState = 0;
  if (const auto obstacle = fail_on(check_torque_drive(axis))) return *obstacle;
  // load leaves out what equals its shadow, so stale shadows are renewed first.
  renew_stale_torque_shadows(axis);
  if (!allows_torque_mode(axis.state)) return fail(ErrorCode::NotInThisState);
  // The finite check also catches a NaN in TorqueRamp, for which the comparison with 0 is false.
  if (fb.TorqueRamp < 0 || !all_finite({fb.Torque, fb.TorqueRamp, fb.Velocity, fb.Acceleration})) {
    return fail(ErrorCode::InvalidInput);
  }
  // The raw inputs are kept from here on, so a change at the inputs has no effect until the next
  // edge of Execute.
  fb.TorqueValue = fb.Torque;
  fb.RampValue = fb.TorqueRamp;
  fb.SpeedLimitValue = fb.Velocity;
  fb.AccelerationValue = fb.Acceleration;
  return go_to(State::Convert).traced();
}

Step convert(Instance& fb, McObj& axis) {
  // A new edge has brought new inputs, so the block starts over instead of working on with the
  // copies of the old ones.
  if (is_new_edge(fb)) return restart();
  if (const auto obstacle = check(axis, ready_to_move)) return *obstacle;
  fb.TorqueValue = counts_inverted(axis) ? -fb.TorqueValue : fb.TorqueValue;
  fb.RampValue = torque_ramp(fb.RampValue);
  const float limit = to_motor(axis, fb.SpeedLimitValue);
  fb.SpeedLimitValue = fb.TorqueValue < 0 ? -limit : limit;
  fb.AccelerationValue = torque_acceleration(axis, fb.AccelerationValue);

  const McObjLock lock{axis};
  if (!lock) return retry();
  // supervise compares this number with the last command of the axis, and take_ownership uses it
  // once the drive has the values.
  fb.CommandNumber = announce_command(axis, kind.id, McAxisState::TorqueControl);
  return go_to(State::ReadStatus);
}

Step read_status(Instance& fb, McObj& axis) {
  const CycInitRecord request{.fb = kind.id,
                              .cyclic_key = fb.CyclicKey,
                              .list_key = fb.ListKey,
                              .restarted = is_new_edge(fb),
                              .command = fb.CommandNumber};
  // The status comes straight from the drive's parameter. Two bytes hold the bits that supervise
  // and in_torque_mode test.
  const CycReadEntry status{ParId::TorqueStatus, sizeof(std::uint16_t), &fb.ReadPosition, nullptr,
                            &fb.ReadSlot};
  return CyclicReadInit(axis, request, {status}).value_or(go_to(State::Load));
}

/// The speed window: the limit in the direction of the torque, the axis's maximum in the other.
void add_speed_window(const Instance& fb, ListWriter& list, McObj& axis) {
  const SpeedsAndRamps& maximum = axis.app->limits.maximum;
  TorqueShadows& shadows = axis.shadows.torque;
  // SpeedLimitValue already has the sign of the torque. A torque of -2 with a limit of 50 makes
  // -50 the lower bound, and the upper one is the axis maximum. Zero torque counts as positive.
  if (fb.TorqueValue >= 0) {
    // The bound that opens to the axis maximum goes first. From -50 to 200, with maxima of 200 and
    // a new limit of 80 for positive torque, the window becomes -200 to 200 and then -200 to 80.
    list.add_if_changed(ParId::TorqueMinSpeed, -drive_to_motor(axis, maximum.negative_speed),
                        shadows.min_speed);
    list.add_if_changed(ParId::TorqueMaxSpeed, fb.SpeedLimitValue, shadows.max_speed);
  } else {
    list.add_if_changed(ParId::TorqueMaxSpeed, drive_to_motor(axis, maximum.positive_speed),
                        shadows.max_speed);
    list.add_if_changed(ParId::TorqueMinSpeed, fb.SpeedLimitValue, shadows.min_speed);
  }
}

Step load(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const SpeedsAndRamps& maximum = axis.app->limits.maximum;
  DriveShadows& shadows = axis.shadows;
  list.add_if_changed(ParId::EnableInputPositiveDeceleration, maximum.positive_deceleration,
                      shadows.enable_positive_deceleration);
  list.add_if_changed(ParId::EnableInputNegativeDeceleration, maximum.negative_deceleration,
                      shadows.enable_negative_deceleration);
  list.add_if_changed(ParId::SetTorqueSource, ParId::SetTorque, shadows.torque.source);
  list.add_if_changed(ParId::TorqueRamp, fb.RampValue, shadows.torque.ramp);
  // Only a torque that differs from the shadow makes InTorque wait. With an unchanged one the
  // status on hand already applies.
  if (list.add_if_changed(ParId::SetTorque, fb.TorqueValue, shadows.torque.torque)) {
    fb.InTorqueLatch = false;
    fb.NewTorqueSent = true;
    fb.FrameSnapshot = axis.channel->cyclic.exchange.received_counter;
  }
  add_speed_window(fb, list, axis);
  list.add_if_changed(ParId::TorqueSpeedRate, fb.AccelerationValue, shadows.torque.speed_rate);
  // The switch-on follows all values. A block started afresh while the drive is in torque mode
  // leaves it out, so the motor gets the new values without an interruption.
  if (!fb.ActiveLatch) list.add(ParId::TorqueCommand, Action::SwitchOn);
  if (list.empty()) {
    // The drive already runs this torque command, which now is this block's.
    (void)take_ownership(axis, {kind.id, fb.CommandNumber}, McAxisState::TorqueControl);
    return go_to(State::InTorqueMode);
  }
  if (!list.send(kind.id, {.movement = true})) return retry();
  // These two let list_done see that the values came from load, and where to go on.
  fb.SavedState = to_underlying(State::Load);
  fb.NextState = to_underlying(State::InTorqueMode);
  return next_call(State::AwaitList);
}

Step list_done(Instance& fb, McObj& axis) {
  const auto sent_by = static_cast<State>(fb.SavedState);
  fb.SavedState = 0;
  const StateNumber next = static_cast<State>(fb.NextState);
  fb.NextState = 0;
  // The axis passes to this block only now, when the drive has confirmed the values.
  if (sent_by == State::Load) {
    (void)take_ownership(axis, {kind.id, fb.CommandNumber}, McAxisState::TorqueControl);
  }
  return go_to(next);
}

Step await_list(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return list_done(fb, axis);
    case Transfer::Cancelled: return aborted();
    // It is not known which values a failed transfer has left in the drive, so the next list must
    // not rely on the shadows.
    default: invalidate_torque_shadows(axis); return fail(ErrorCode::ParListTransferFailed);
  }
}

/// `InTorque` waits until the drive's status can tell of a new set torque, and after `Execute`
/// has fallen it shows for one more call.
void follow_in_torque(Instance& fb, const McObj& axis) {
  const CyclicData& cyclic = axis.channel->cyclic;
  if (fb.NewTorqueSent) {
    fb.InTorqueHold = true;
    // With 2 records in use and a snapshot of 50, the status is ignored until the received counter
    // is at 52.
    if (!has_reached(cyclic.exchange.received_counter,
                     fb.FrameSnapshot + unsigned{cyclic.reads.records_in_use})) {
      fb.InTorqueLatch = false;
      return;
    }
    fb.NewTorqueSent = fb.InTorqueHold = false;
  } else {
    fb.FrameSnapshot = cyclic.exchange.received_counter;
  }
  // The hold keeps the output false, even if the drive goes on reporting the torque as reached,
  // until a new torque has been awaited or start clears it.
  if (fb.InTorqueHold) {
    fb.InTorqueLatch = false;
    return;
  }
  const bool reached = (fb.TorqueStatus & torque_status::reached) != 0;
  fb.InTorqueLatch = reached;
  // With Execute false and the torque reached, this call still shows InTorque. The hold takes
  // effect at the next one, so a short pulse of Execute sees the output for one call.
  if (!fb.Execute && reached) fb.InTorqueHold = true;
}

Step in_torque_mode(Instance& fb, McObj& axis) {
  // A restart does not end torque mode. The drive goes on with the old values until load sends the
  // changed ones.
  if (is_new_edge(fb)) return restart();
  follow_in_torque(fb, axis);
  fb.StatusBit2Latch = (fb.TorqueStatus & torque_status::bit_2) != 0;
  return stay();
}

/// While the block has the axis: the drive's status, the controller and who commands the axis.
Obstacle supervise(Instance& fb, McObj& axis) {
  // This comes before the state runs, because load decides by ActiveLatch whether to switch on.
  // From Load on read_status has set ReadPosition.
  if (is_between(fb, State::Load, State::AwaitList)) {
    fb.TorqueStatus = torque_status_word(axis, fb.ReadPosition);
    fb.ActiveLatch = (fb.TorqueStatus & torque_status::active) != 0;
  }
  // In AwaitList the answer to the list decides instead, and a cancelled one ends in an abort.
  if (!is_between(fb, State::Load, State::InTorqueMode)) return std::nullopt;
  const Obstacle checked = check(axis, Check::ControllerOn);
  // ErrorStop is reported even when the check finds no failure, then as
  // ContinuousMovementNotPossible.
  if (axis.state == McAxisState::ErrorStop) {
    return fail(checked && checked->is_failure() ? checked->error
                                                 : ErrorCode::ContinuousMovementNotPossible);
  }
  if (checked) return checked;
  // A newer command has been announced on the axis. The block gives way without a list to the
  // drive, as the next movement takes over from torque mode.
  if (axis.last != Command{kind.id, fb.CommandNumber}) return aborted();
  return std::nullopt;
}

Step pass(Instance& fb, McObj& axis) {
  if (const auto obstacle = supervise(fb, axis)) return *obstacle;
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Convert: return convert(fb, axis);
    case State::ReadStatus: return read_status(fb, axis);
    case State::Load: return load(fb, axis);
    case State::AwaitList: return await_list(fb, axis);
    case State::InTorqueMode: return in_torque_mode(fb, axis);
    default: return idle();
  }
}

void show_torque_outputs(Instance& fb) {
  const bool working = !fb.Error && !fb.CommandAborted;
  // The latches are cleared as well as the outputs, so that nothing old shows when the block works
  // again.
  if (!working) fb.InTorqueLatch = fb.StatusBit2Latch = fb.InTorqueHold = false;
  fb.InTorque = working && fb.InTorqueLatch;
  fb.StatusBit2 = working && fb.StatusBit2Latch;
}

}  // namespace
}  // namespace kvx10::mc

void MC_TorqueControl(MC_TorqueControl_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  (void)run_block(*fb, kind, pass);
  show_torque_outputs(*fb);
}
