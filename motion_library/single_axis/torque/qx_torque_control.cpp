// MC_QX_TorqueControl. It merges the drive's torque status and event-start status in a BIT
// function block, loads the torque controller, starts torque mode at once, on StartTorque or by
// the drive's event start, takes changed inputs on Update, and ends torque mode itself:
//
//   Idle -> ReadTorqueConstant (with the narrowed window) -> SetUpStatus -> ReadStatus -> Load
//   Load -> InTorqueMode <-> StartLater, Load (an update)
//   InTorqueMode -> EndTorqueMode -> Ended -> Idle or an error
//
// Every list is awaited in AwaitList, which goes on in NextState. An error that comes while the
// drive is in torque mode waits in PendingErrorID until EndTorqueMode has ended it.

#include <cmath>

#include <kvx10/mc/torque.hpp>

#include "frame/cyclic/slot_setup.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/resources.hpp"
#include "frame/movement/torque_drive.hpp"
#include "frame/records/mc_list.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_TorqueControl_typ;

// The order of the numbers matters, because is_between compares them. ReadStatus runs after
// SetUpStatus but lies below it, and AwaitList lies above every range, so both need a look
// whenever a range is changed.
enum class State : std::uint8_t {
  Idle = 0,
  ReadStatus = 6,  ///< Also 7 and 8, the steps of the cyclic read.
  ReadTorqueConstant = 10,
  SetUpStatus = 20,
  Load = 30,
  StartLater = 90,
  InTorqueMode = 100,
  EndTorqueMode = 110,
  Ended = 111,
  AwaitList = 200,
};

constexpr BlockKind<ListLock, CyclicLock, OwnLatch<"StartLatch">, OwnLatch<"ReadyLatch">> kind{
    .id = FbId::QxTorqueControl, .aborted = CommonState::Failed, .network = NetworkCheck::Before};

// In microseconds this is 3.6e9, which still fits the 32 bits of TimeLimitUs, whose largest value
// is 4294967295.
constexpr float longest_time_limit_s = 3600;
// Equal limits differ by 0, which is less than this, so they are refused just like crossed ones.
constexpr float least_speed_window = 1.1920929e-7f;
constexpr float us_per_s = 1e6f;
constexpr float sqrt_2 = 1.4142135f;

/// The BIT block packs bits 0 to 2 of the torque status with the event-start status above them.
constexpr std::uint32_t torque_bits = 7;
constexpr std::uint32_t event_start_bits = 1;
// With torque status bits 0 and 2 and the event-start bit set, the packed word is 0x0105, and
// read_status_word finds the 1 in its high byte.
constexpr std::uint32_t event_start_shift = 8;
constexpr std::uint16_t bit_pack = 4;

enum class EventStartMode : std::uint16_t { Off = 0, Once = 1 };

using namespace torque_mode;

bool has(std::uint16_t mode, std::uint16_t bit) { return (mode & bit) != 0; }

// Both ends belong to the range.
bool is_between(const Instance& fb, State first, State last) {
  return fb.State >= to_underlying(first) && fb.State <= to_underlying(last);
}

/// The drive is in this block's torque mode, or has its values and waits for `StartTorque` or
/// the event to start it.
bool holds_torque_mode(const Instance& fb, const McObj& axis) {
  // The number is compared as well as the block type, because other instances of this block have
  // the same id.
  return fb.ActiveLatch || (axis.state == McAxisState::TorqueControl &&
                            axis.owner == Command{kind.id, fb.CommandNumber});
}

/// An error ends torque mode first when the drive is in it or ready for it, so that no event
/// starts it afterwards and the axis leaves the torque-control state.
Step fault(Instance& fb, const McObj& axis, ErrorCode error) {
  if (!holds_torque_mode(fb, axis)) return fail(error);
  // ended reports this error once the drive has answered the ending list.
  fb.PendingErrorID = error;
  return go_to(State::EndTorqueMode);
}

/// Why the inputs cannot be taken, or `ErrorCode::None`.
ErrorCode ErrorInputsValid(const Instance& fb) {
  // With window_from_axis the two limit inputs are not used, so neither their distance nor their
  // finiteness is judged.
  const bool window_closed = !has(fb.Mode, window_from_axis) &&
                             fb.PositiveSpeedLimit - fb.NegativeSpeedLimit < least_speed_window;
  // The two flags exclude each other: add_speed_window would overwrite a narrowed window with the
  // axis maxima.
  const bool both_windows = has(fb.Mode, window_from_axis) && has(fb.Mode, narrow_window);
  // NaN has to be caught here, because each comparison below is false for it and would let it
  // pass.
  const bool numbers = all_finite({fb.Torque, fb.TorqueRamp, fb.Acceleration, fb.TimeLimit}) &&
                       (has(fb.Mode, window_from_axis) ||
                        all_finite({fb.PositiveSpeedLimit, fb.NegativeSpeedLimit}));
  if (!numbers || fb.TorqueRamp < 0 || window_closed || fb.Mode > all ||
      fb.TimeLimit > longest_time_limit_s || fb.TimeLimit < 0 || both_windows) {
    return ErrorCode::InvalidInput;
  }
  // The torque constant is read only at the start.
  if (fb.UpdateLatch && !has(fb.ModeValue, narrow_window) && has(fb.Mode, narrow_window)) {
    // ModeValue still holds the mode taken last, as take_update checks before it takes the inputs.
    // An update may drop narrow_window, but a later one that asks for it again is refused too.
    return ErrorCode::InputChangedWhileEnabled;
  }
  return ErrorCode::None;
}

void take_inputs(Instance& fb, const McObj& axis) {
  const float torque = fb.Torque;
  fb.TorqueValue = counts_inverted(axis) ? -torque : torque;
  fb.RampValue = torque_ramp(fb.TorqueRamp);
  const float maximum = to_motor(axis, fb.PositiveSpeedLimit);
  const float minimum = to_motor(axis, fb.NegativeSpeedLimit);
  // Inverted counting negates the bounds and swaps them: a window of -10 to 50 becomes -50 to 10.
  fb.MaxSpeedValue = counts_inverted(axis) ? -minimum : maximum;
  fb.MinSpeedValue = counts_inverted(axis) ? -maximum : minimum;
  fb.AccelerationValue = torque_acceleration(axis, fb.Acceleration);
  fb.ModeValue = fb.Mode;
  fb.EventParIDValue = fb.EventParID;
  fb.SetTorqueParIDValue = fb.SetTorqueParID;
  fb.TimeLimitUs = saturate<std::uint32_t>(fb.TimeLimit * us_per_s);
}

/// Narrows the window by the steady-state offset of the speed controller
/// that the set torque causes. Once per start or update, as it narrows the stored window.
Obstacle SpeedLimitCalculation(Instance& fb, const McObj& axis) {
  if (!has(fb.ModeValue, narrow_window)) return std::nullopt;
  const float constant = fb.TorqueConstant;
  // The constant is a divisor below. It was read from the drive, so zero is an internal error and
  // not a wrong input.
  if (constant == 0) return fault(fb, axis, ErrorCode::InternalError);
  const float gain = axis.app->controller.speed.gain;
  // With a constant of 1.4142135, a gain of 2 and a torque of 4 the offset is 4 / (1 * 2) = 2, and
  // a window of -10 to 10 shrinks to -8 to 8.
  const float offset = std::fabs(fb.TorqueValue) / ((constant / sqrt_2) * gain);
  fb.MaxSpeedValue -= offset;
  fb.MinSpeedValue += offset;
  // A window of -1 to 1 with an offset of 2 would become 1 to -1. Bounds that just meet are still
  // accepted.
  if (fb.MaxSpeedValue < fb.MinSpeedValue) return fault(fb, axis, ErrorCode::InvalidInput);
  return std::nullopt;
}

// The narrowing is done on the way into Load and not in load, because load runs again after each
// retry and would narrow the window once more each time.
Step enter_load(Instance& fb, const McObj& axis) {
  if (const auto obstacle = SpeedLimitCalculation(fb, axis)) return *obstacle;
  return go_to(State::Load);
}

Step await(Instance& fb, State sent_by, State next) {
  // SavedState tells list_done and await_list which list is on its way. NextState also tells
  // read_status_word whether the status can be read while waiting.
  fb.SavedState = to_underlying(sent_by);
  fb.NextState = to_underlying(next);
  return next_call(State::AwaitList);
}

// Idle
// ----------------------------------------------------------------------------------------------

void forget(Instance& fb) {
  // UpdateLatch has to be down before ErrorInputsValid runs, which would otherwise judge a new
  // start as an update of the run before.
  fb.UpdateLatch = fb.StartLatch = false;
  fb.EventParIDValue = ParId::None;
  fb.InTorqueLatch = fb.ActiveLatch = fb.StatusBit2Latch = false;
  fb.UpdatedLatch = fb.ReadyLatch = fb.NewTorqueSent = false;
  fb.NextState = 0;
  fb.LimitStartTick = 0;
  fb.PendingErrorID = ErrorCode::None;
}

Step start(Instance& fb, McObj& axis) {
  forget(fb);
  if (const auto obstacle = fail_on(check_torque_drive(axis))) return *obstacle;
  // The lists leave out what equals its shadow, so shadows that no longer hold are renewed before
  // any list is built.
  renew_stale_torque_shadows(axis);
  if (const auto obstacle = fail_on(ErrorInputsValid(fb))) return *obstacle;
  // With ignore_homing only the initialisation and the controller are asked for.
  const Checks checks =
      has(fb.Mode, ignore_homing) ? Checks{Check::Initialised, Check::ControllerOn} : ready_to_move;
  if (const auto obstacle = check(axis, checks)) return *obstacle;
  if (!allows_torque_mode(axis.state)) return fail(ErrorCode::NotInThisState);
  // If StartTorque is already true, the load list switches torque mode on itself. Otherwise
  // in_torque_mode waits for the input to rise.
  fb.StartLatch = fb.StartTorque;
  take_inputs(fb, axis);
  return go_to(State::ReadTorqueConstant).traced();
}

// Setting up
// ------------------------------------------------------------------------------------------

Step read_torque_constant(Instance& fb, McObj& axis) {
  // No command has been announced on the axis yet, so a fallen Execute simply returns to Idle.
  if (!fb.Execute) return idle();
  // Only the narrowing uses the torque constant, so the other modes save the transfer.
  if (!has(fb.ModeValue, narrow_window)) return go_to(State::SetUpStatus);
  if (is_taken_away(axis)) return aborted();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.read(ParId::MotorTorqueConstant, fb.TorqueConstant);
  if (!list.send(kind.id)) return retry();
  return await(fb, State::ReadTorqueConstant, State::SetUpStatus);
}

void add_status_merge(ListWriter& list, Dfb bit) {
  // Input, mask and shift with the same index belong together: the first set carries the torque
  // status, the second the event-start status.
  list.add(bit[DfbPar::BitInput1], ParId::TorqueStatus);
  list.add(bit[DfbPar::BitInput1 + 1], ParId::EventStartStatus);
  list.add(bit[DfbPar::BitMask1], torque_bits);
  list.add(bit[DfbPar::BitMask1 + 1], event_start_bits);
  list.add(bit[DfbPar::BitShift1], std::uint32_t{0});
  list.add(bit[DfbPar::BitShift1 + 1], event_start_shift);
  list.add(bit[DfbPar::BitMode], bit_pack);
}

Step set_up_status(Instance& fb, McObj& axis) {
  if (!fb.Execute) return idle();
  if (is_taken_away(axis)) return aborted();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const DfbClaim claim{.type = DfbType::Bit, .user = kind.id};
  if (const auto obstacle = claim_dfb(axis, claim, fb.BitInstance)) {
    // Only a failed claim resets the number. One that has to wait leaves it as it is for the next
    // call.
    if (obstacle->is_failure()) fb.BitInstance = 0;
    return *obstacle;
  }
  const Dfb bit{fb.BitInstance};
  // If the BIT block is already set up, nothing is added and the list stays empty.
  if (list.create_once(bit[DfbPar::BitMode])) add_status_merge(list, bit);
  if (!list.empty() && !list.send(kind.id, {.movement = true, .library = true})) return retry();
  // The command is announced only after the list has gone out. Any earlier, each retry would
  // announce another one and change CommandNumber.
  fb.CommandNumber = announce_command(axis, kind.id, McAxisState::TorqueControl);
  if (list.empty()) return go_to(State::ReadStatus);
  return await(fb, State::SetUpStatus, State::ReadStatus);
}

Step read_status(Instance& fb, McObj& axis) {
  const CycInitRecord request{.fb = kind.id,
                              .cyclic_key = fb.CyclicKey,
                              .list_key = fb.ListKey,
                              .released = !fb.Execute,
                              .command = fb.CommandNumber};
  // Two bytes are enough for the packed word: the torque bits in the low byte and the event-start
  // bit in the high one.
  const CycReadEntry status{Dfb{fb.BitInstance}[DfbPar::BitResultWord], sizeof(std::uint16_t),
                            &fb.ReadPosition, nullptr, &fb.ReadSlot};
  if (const auto obstacle = CyclicReadInit(axis, request, {status})) return *obstacle;
  return enter_load(fb, axis);
}

// Loading the torque controller
// ---------------------------------------------------------------------------

/// The ramps with which the drive takes over a turning motor when torque mode ends.
void add_takeover_ramps(ListWriter& list, McObj& axis, float deceleration) {
  // AccelerationValue is in motor units, but these parameters and their shadows are in drive
  // units.
  const float value = motor_to_drive(axis, deceleration);
  DriveShadows& shadows = axis.shadows;
  list.add_if_changed(ParId::EnableInputPositiveDeceleration, value,
                      shadows.enable_positive_deceleration);
  list.add_if_changed(ParId::EnableInputNegativeDeceleration, value,
                      shadows.enable_negative_deceleration);
}

// The maxima are already in drive units and go out unconverted. end_torque_mode sets force, so
// that they are written back even if the shadows already match.
void add_maximum_ramps(ListWriter& list, McObj& axis, bool force) {
  const SpeedsAndRamps& maximum = axis.app->limits.maximum;
  DriveShadows& shadows = axis.shadows;
  list.add_shadowed(ParId::EnableInputPositiveDeceleration, maximum.positive_deceleration,
                    shadows.enable_positive_deceleration, force);
  list.add_shadowed(ParId::EnableInputNegativeDeceleration, maximum.negative_deceleration,
                    shadows.enable_negative_deceleration, force);
}

void add_set_torque(Instance& fb, ListWriter& list, McObj& axis) {
  TorqueShadows& shadows = axis.shadows.torque;
  // When another parameter supplies the set torque, the Torque input is not sent, and InTorque
  // does not wait for a new value.
  if (fb.SetTorqueParIDValue != ParId::None) {
    list.add_if_changed(ParId::SetTorqueSource, fb.SetTorqueParIDValue, shadows.source);
    return;
  }
  list.add_if_changed(ParId::SetTorqueSource, ParId::SetTorque, shadows.source);
  // Only a changed torque in an update needs the wait: the status on hand may still report that
  // the old torque was reached.
  if (list.add_if_changed(ParId::SetTorque, fb.TorqueValue, shadows.torque) && fb.UpdateLatch) {
    fb.NewTorqueSent = true;
    fb.InTorqueLatch = false;
    fb.FrameSnapshot = axis.channel->cyclic.exchange.received_counter;
  }
}

/// The new window never crosses the old one on the drive: the bound that moves away goes first.
void add_speed_window(Instance& fb, ListWriter& list, McObj& axis) {
  TorqueShadows& shadows = axis.shadows.torque;
  if (has(fb.ModeValue, window_from_axis)) {
    const SpeedsAndRamps& maximum = axis.app->limits.maximum;
    // negative_speed is a magnitude, so the lower bound gets its sign here.
    fb.MaxSpeedValue = drive_to_motor(axis, maximum.positive_speed);
    fb.MinSpeedValue = -drive_to_motor(axis, maximum.negative_speed);
  }
  const auto add_maximum = [&] {
    list.add_if_changed(ParId::TorqueMaxSpeed, fb.MaxSpeedValue, shadows.max_speed);
  };
  const auto add_minimum = [&] {
    list.add_if_changed(ParId::TorqueMinSpeed, fb.MinSpeedValue, shadows.min_speed);
  };
  // With 10 to 20 on the drive and -5 to 5 wanted, the minimum goes first, giving -5 to 20 and
  // then -5 to 5. The maximum first would give 10 to 5. For a window above the old one, such as 30
  // to 40, the maximum leads.
  const bool below_old_window = !has(fb.ModeValue, window_from_axis) &&
                                !(fb.MinSpeedValue > shadows.max_speed) &&
                                fb.MaxSpeedValue <= shadows.min_speed;
  if (below_old_window) {
    add_minimum();
    add_maximum();
  } else {
    add_maximum();
    add_minimum();
  }
}

void add_event_start(const Instance& fb, ListWriter& list, McObj& axis) {
  if (fb.EventParIDValue == ParId::None) return;
  EventStartShadows& shadows = axis.shadows.event_start;
  list.add_if_changed(AxisPar::EventStartEventSource, fb.EventParIDValue, shadows.event_source);
  list.add_if_changed(AxisPar::EventStartCommand, ParId::TorqueCommand, shadows.command);
  // The mode follows source and command, which have to be in place when the drive arms the event.
  // It has no shadow, so a load with an event parameter always has something to send.
  list.add(AxisPar::EventStartMode, EventStartMode::Once);
}

void build_load_list(Instance& fb, ListWriter& list, McObj& axis) {
  // Another torque command runs: it ends before this one loads its values.
  if (axis.state == McAxisState::TorqueControl && !fb.UpdateLatch && !fb.StartLatch) {
    // The ramps come before the switch-off, because the drive uses them when it takes over the
    // turning motor. With StartLatch set this part is left out, and the new values replace the old
    // ones in running torque mode.
    add_takeover_ramps(list, axis, fb.AccelerationValue);
    list.add(ParId::TorqueCommand, Action::SwitchOff);
  }
  add_set_torque(fb, list, axis);
  list.add_if_changed(ParId::TorqueRamp, fb.RampValue, axis.shadows.torque.ramp);
  add_speed_window(fb, list, axis);
  list.add_if_changed(ParId::TorqueSpeedRate, fb.AccelerationValue, axis.shadows.torque.speed_rate);
  // This stands behind the switch-off, since it replaces the takeover ramps that the switch-off
  // needs.
  add_maximum_ramps(list, axis, false);
  add_event_start(fb, list, axis);
  // Switching on comes last, when the values before it are in place, and is left out if the drive
  // is already in torque mode.
  if (!fb.ActiveLatch && fb.StartLatch) list.add(ParId::TorqueCommand, Action::SwitchOn);
}

/// The drive has all values: the axis is in torque mode, or ready for it.
Step loaded(Instance& fb, McObj& axis) {
  (void)take_ownership(axis, {kind.id, fb.CommandNumber}, McAxisState::TorqueControl);
  // Only an update sets UpdatedLatch. It then lasts until Update falls.
  if (!fb.UpdateLatch) return go_to(State::InTorqueMode);
  fb.UpdatedLatch = true;
  return next_call(State::InTorqueMode);
}

Step load(Instance& fb, McObj& axis) {
  // During an update the drive is in torque mode or ready for it and has to be taken out of it. At
  // a start there is nothing to end yet.
  if (!fb.Execute) return fb.UpdateLatch ? go_to(State::EndTorqueMode) : idle();
  if (is_taken_away(axis)) return aborted();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  build_load_list(fb, list, axis);
  // An update with unchanged inputs needs no transfer and counts as loaded at once.
  if (list.empty()) return loaded(fb, axis);
  if (!list.send(kind.id, {.movement = true})) return retry();
  return await(fb, State::Load, State::InTorqueMode);
}

// In torque mode
// ------------------------------------------------------------------------------------------

Step start_later(Instance& fb, McObj& axis) {
  if (axis.owner != Command{kind.id, fb.CommandNumber}) return aborted();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  // Load has already sent the values, so only the command and any ramps that differ are left to
  // send.
  list.add(ParId::TorqueCommand, Action::SwitchOn);
  add_maximum_ramps(list, axis, false);
  if (!list.send(kind.id, {.movement = true})) return retry();
  return await(fb, State::StartLater, State::InTorqueMode);
}

void follow_in_torque(Instance& fb, const McObj& axis) {
  const CyclicData& cyclic = axis.channel->cyclic;
  // With 3 records in use and a snapshot of 100, the status counts for the new torque from a
  // received counter of 103.
  if (fb.NewTorqueSent && has_reached(cyclic.exchange.received_counter,
                                      fb.FrameSnapshot + unsigned{cyclic.reads.records_in_use})) {
    fb.NewTorqueSent = false;
  }
  fb.InTorqueLatch = !fb.NewTorqueSent && (fb.StatusWord & torque_status::reached) != 0;
  fb.StatusBit2Latch = (fb.StatusWord & torque_status::bit_2) != 0;
}

void follow_readiness(Instance& fb) {
  if (fb.ActiveLatch) {
    fb.ReadyLatch = false;
  } else if (!fb.StartLatch) {
    // Without an event parameter the loaded values are enough. With one, the drive also has to
    // show a nonzero event-start status.
    fb.ReadyLatch = fb.EventParIDValue == ParId::None || fb.StatusHighByte != 0;
  }
}

/// Whether status bit 2 has lasted longer than the time limit.
bool has_exceeded_time_limit(Instance& fb, const McObj& axis) {
  if (!has(fb.ModeValue, supervise_time_limit)) return false;
  const NcList& nc = nc_list_of(axis);
  // A single call without the bit starts the measurement over.
  if (!fb.StatusBit2Latch) {
    fb.LimitStartTick = 0;
  } else if (fb.LimitStartTick == 0) {
    // Zero means that no measurement runs. At a tick count of 0 the measurement therefore begins
    // one tick later.
    fb.LimitStartTick = nc.ticks;
  } else if (nc.ticks - fb.LimitStartTick > fb.TimeLimitUs / nc.tick_us) {
    return true;
  }
  return false;
}

Step take_update(Instance& fb, const McObj& axis) {
  // The latch is set before the checks, because ErrorInputsValid, add_set_torque and loaded tell
  // an update from a start by it.
  fb.UpdateLatch = true;
  if (const ErrorCode error = ErrorInputsValid(fb); error != ErrorCode::None)
    return fault(fb, axis, error);
  const bool start_latch = fb.StartLatch;
  take_inputs(fb, axis);
  fb.StartLatch = start_latch;
  // The block is not ready again until the new values have been loaded.
  fb.ReadyLatch = false;
  return enter_load(fb, axis);
}

Step in_torque_mode(Instance& fb, McObj& axis) {
  if (!fb.Execute) return go_to(State::EndTorqueMode);
  // Another command has the axis now, so the block leaves without sending anything to the drive.
  if (axis.owner != Command{kind.id, fb.CommandNumber}) return aborted();
  follow_in_torque(fb, axis);
  follow_readiness(fb);
  if (has_exceeded_time_limit(fb, axis)) return fault(fb, axis, ErrorCode::TorqueTimeLimitExceeded);

  Step step = stay();
  if (!fb.StartTorque) {
    fb.StartLatch = false;
  } else if (!fb.StartLatch && !fb.ActiveLatch) {
    fb.StartLatch = true;
    // An Update in the same call replaces this step. The start is not lost, because StartLatch
    // stays set and the load list then switches torque mode on.
    step = go_to(State::StartLater);
  }
  if (!fb.Update) {
    // Both latches fall only with the input, so one rise of Update gives one update however long
    // it is held.
    fb.UpdateLatch = fb.UpdatedLatch = false;
  } else if (!fb.UpdateLatch) {
    step = take_update(fb, axis);
  }
  return step;
}

// Ending torque mode
// ------------------------------------------------------------------------------------------

void clear_shown(Instance& fb) {
  // ActiveLatch is left alone on purpose: holds_torque_mode needs it to tell whether torque mode
  // must still be ended.
  fb.InTorqueLatch = fb.UpdatedLatch = fb.ReadyLatch = fb.StatusBit2Latch = false;
}

Step end_torque_mode(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  add_takeover_ramps(list, axis, fb.AccelerationValue);
  // The event start goes off before torque mode does, so that an event between the two cannot
  // start it again.
  list.add(AxisPar::EventStartMode, EventStartMode::Off);
  list.add(ParId::TorqueCommand, Action::SwitchOff);
  // The takeover ramps were needed for the switch-off only. The maxima are forced back behind it.
  add_maximum_ramps(list, axis, true);
  if (!list.send(kind.id)) return retry();
  clear_shown(fb);
  return await(fb, State::EndTorqueMode, State::Ended);
}

Step ended(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  fb.UpdateLatch = fb.StartLatch = fb.InTorqueLatch = fb.ActiveLatch = false;
  clear_shown(fb);
  // If another movement has changed the state by now, it is left as that movement set it.
  if (axis.state == McAxisState::TorqueControl) {
    axis.set_state(resting_state(axis));
    axis.owner.fb = kind.id;
  }
  const ErrorCode pending = fb.PendingErrorID;
  fb.PendingErrorID = ErrorCode::None;
  if (pending != ErrorCode::None) return fail(pending);
  // Without a pending error and with Execute still true, torque mode was ended from outside, for
  // example by a cancelled list, so the block reports an abort.
  return fb.Execute ? aborted() : idle();
}

// The answer to a list
// ------------------------------------------------------------------------------------------

Step list_done(Instance& fb, McObj& axis) {
  const auto sent_by = static_cast<State>(fb.SavedState);
  const auto next = static_cast<State>(fb.NextState);
  // Both numbers are read before they are cleared. They must not linger, since read_status_word
  // goes by NextState in AwaitList.
  fb.SavedState = fb.NextState = 0;
  if (fb.ActiveLatch) fb.ReadyLatch = false;
  switch (sent_by) {
    case State::ReadTorqueConstant:
      // A plain failure is enough here: this list goes out before the command is announced, so
      // there is no torque mode of this block to end.
      if (fb.TorqueConstant == 0) return fail(ErrorCode::InternalError);
      return go_to(next);
    // An update and a start go on differently after a load, so loaded chooses the step instead of
    // NextState.
    case State::Load: return loaded(fb, axis);
    default: return go_to(next);
  }
}

Step await_list(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  if (static_cast<State>(fb.SavedState) == State::EndTorqueMode) clear_shown(fb);
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return list_done(fb, axis);
    case Transfer::Cancelled:
      // A cancelled list does not take the drive out of torque mode, so a block that holds it
      // still has to end it.
      return holds_torque_mode(fb, axis) ? go_to(State::EndTorqueMode) : aborted();
    default:
      // After a failed transfer it is not known which values arrived, so the shadows must not keep
      // later lists from sending them.
      invalidate_torque_shadows(axis);
      return fault(fb, axis, ErrorCode::ParListTransferFailed);
  }
}

// Every call
// ------------------------------------------------------------------------------------------------

void read_status_word(Instance& fb, const McObj& axis) {
  // Only the lists of Load and StartLater lead to InTorqueMode. The earlier ones are sent before
  // read_status has set up the cyclic read, when ReadPosition has no meaning yet.
  const bool awaits_torque_mode = fb.NextState == to_underlying(State::InTorqueMode);
  const bool reads =
      is_in(fb, State::AwaitList) ? awaits_torque_mode : is_between(fb, State::Load, State::Ended);
  if (!reads) return;
  fb.StatusWord = torque_status_word(axis, fb.ReadPosition);
  fb.ActiveLatch = (fb.StatusWord & torque_status::active) != 0;
  fb.StatusHighByte = static_cast<std::uint8_t>(fb.StatusWord >> 8);
}

Obstacle supervise(Instance& fb, const McObj& axis) {
  // AwaitList and the two ending states are left out, so that a new error cannot interrupt the
  // ending of torque mode.
  if (fb.State < 1 || fb.State > to_underlying(State::InTorqueMode)) return std::nullopt;
  Checks checks{Check::AxisUnchanged};
  if (is_between(fb, State::ReadTorqueConstant, State::StartLater)) checks.set(Check::ControllerOn);
  const Obstacle checked = check(fb, axis, checks);
  // In ErrorStop the block fails directly, without an ending list. An error found by the check is
  // preferred to the general one.
  if (axis.state == McAxisState::ErrorStop) {
    return fail(checked && checked->is_failure() ? checked->error
                                                 : ErrorCode::ContinuousMovementNotPossible);
  }
  // A check that only waits is passed on as it is. A failure goes through fault, which ends torque
  // mode first where that is needed.
  if (!checked || !checked->is_failure()) return checked;
  return fault(fb, axis, checked->error);
}

Step pass(Instance& fb, McObj& axis) {
  if (const auto obstacle = supervise(fb, axis)) return *obstacle;
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::ReadTorqueConstant: return read_torque_constant(fb, axis);
    case State::SetUpStatus: return set_up_status(fb, axis);
    case State::ReadStatus: return read_status(fb, axis);
    case State::Load: return load(fb, axis);
    case State::StartLater: return start_later(fb, axis);
    case State::InTorqueMode: return in_torque_mode(fb, axis);
    case State::EndTorqueMode: return end_torque_mode(fb, axis);
    case State::Ended: return ended(fb, axis);
    case State::AwaitList: return await_list(fb, axis);
    default: return idle();
  }
}

void show_torque_outputs(Instance& fb) {
  const bool working = !fb.Error && !fb.CommandAborted;
  if (!working) {
    clear_shown(fb);
    // ActiveLatch is cleared here as well, since clear_shown leaves it.
    fb.ActiveLatch = false;
  }
  fb.InTorque = working && fb.InTorqueLatch;
  fb.Updated = working && fb.UpdatedLatch;
  fb.ReadyToStart = working && fb.ReadyLatch;
  fb.StatusBit2 = working && fb.StatusBit2Latch;
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_TorqueControl(MC_QX_TorqueControl_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  (void)run_block(*fb, kind, [](MC_QX_TorqueControl_typ& instance, McObj& axis) {
    // The status is read before the state runs, so that fault and the lists decide on the drive's
    // present state and not on that of the last call.
    read_status_word(instance, axis);
    return pass(instance, axis);
  });
  show_torque_outputs(*fb);
}
