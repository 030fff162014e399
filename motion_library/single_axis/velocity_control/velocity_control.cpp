// MC_QX_VelocityControl. The drive runs a basis movement with cyclic set speeds, which three
// variables of a VAR function block carry; an ARITH block shows the actual speed in axis units in
// the monitor data:
//
//   Idle -> SaveParameters -> CreateBlocks -> SetUpWrites -> Reconfigure -> Start -> Running
//   Running <-> SetGains
//   Stop -> AwaitStandstill -> (Reconfigure, when it is enabled again) or Restore -> Finish
//
// Lists are awaited in AwaitList, which goes on in NextState. From the moment the drive's settings
// have been saved, every way out but a lost drive stops the axis and puts them back first; an
// error meanwhile waits in PendingErrorID, an abort in AbortedLatch.

#include <kvx10/mc/velocity_control.hpp>

#include "frame/cyclic/slot_setup.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/resources.hpp"
#include "frame/movement/speed_entries.hpp"
#include "frame/movement/torque_drive.hpp"
#include "frame/transfer/drive_defaults.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_VelocityControl_typ;

// The order of the numbers matters: check_axis skips its checks for Idle and for every value above
// SetGains, so AwaitList and the stopping states must stay above 110.
enum class State : std::uint16_t {
  Idle = 0,
  CreateBlocks = 5,
  SetUpWrites = 9,  ///< Also 10.
  Reconfigure = 30,
  Start = 31,
  SaveParameters = 50,
  Running = 100,
  SetGains = 110,
  AwaitList = 290,
  Stop = 310,
  AwaitStandstill = 311,
  Finish = 312,
};

void forget_saved(Instance& fb);

/// The drive's speed controller, which one block at a time takes over. Giving it back also ends
/// the state that the block has announced and forgets the settings that it saved.
struct SpeedControllerLock {
  static constexpr std::string_view key = "SemaphoreKey";

  // A key of zero means that the semaphore is not held, and then nothing is touched. The saved
  // settings are forgotten together with the semaphore, after which has_saved is false.
  static void unlock(Instance& fb, std::uint8_t& key) {
    McObj* axis = key != 0 ? stored_axis(fb) : nullptr;
    if (axis == nullptr) return;
    if (axis->pending_state == McAxisState::VelocityControl) axis->pending_state = {};
    (void)UnlockSemaphore(axis->channel->locks.velocity_control, key);
    forget_saved(fb);
  }
};

constexpr BlockKind<ListLock, CyclicLock, SpeedControllerLock, OwnLatch<"ParametersSetLatch">> kind{
    .id = FbId::VelocityControl, .aborted = CommonState::Failed, .network = NetworkCheck::Before};

using enum VelocityControlMode;

/// Ramps of 0.1 or below take the limit set's.
constexpr double least_ramp = 0.1;
/// The ARITH block multiplies the drive's actual speed by a factor.
constexpr std::uint16_t arith_multiply = 4;
/// The set-current filter 3 uses the two coefficients while the block runs.
constexpr std::uint16_t filter_off = 0;
constexpr std::uint16_t filter_from_coefficients = 8;
/// The start of the basis movement with cyclic set speeds that the block asks for.
constexpr std::uint16_t cyclic_speed_start = 260;
/// The filter value is a coefficient whose sign follows the count direction.
constexpr std::uint8_t signed_filter_bit = 0x20;

constexpr float default_prediction_s = 0.0004f;
constexpr float s_per_us = 1e-6f;

enum class MonitorSlot : std::uint8_t { Position = 0, Speed = 1 };

bool is_in(const Instance& fb, State state) { return fb.State == to_underlying(state); }

/// The drive's settings have been read, and so are to be put back. While their list runs, some of
/// them may have arrived and others not: such a part is nothing to put back.
bool has_saved(const Instance& fb) {
  const bool reading = fb.State == to_underlying(State::AwaitList) &&
                       fb.SavedState == to_underlying(State::SaveParameters);
  // SavedEncoderParID doubles as the mark that settings have been saved; None means that there are
  // none.
  return !reading && fb.SavedEncoderParID != ParId::None;
}

void forget_saved(Instance& fb) {
  fb.SavedGain = fb.SavedIntegralTime = fb.SavedPredictionTime = 0;
  fb.SavedEncoderParID = ParId::None;
}

SavedController saved_controller(const Instance& fb) {
  return {fb.SavedGain, fb.SavedIntegralTime, fb.SavedPredictionTime, fb.SavedEncoderParID};
}

/// An error ends the block at once until the settings have been saved, then after their restore.
Step fault(Instance& fb, ErrorCode error) {
  if (!has_saved(fb)) return fail(error);
  fb.PendingErrorID = error;
  return go_to(State::Stop);
}

Step abort_run(Instance& fb) {
  if (!has_saved(fb)) return aborted();
  fb.AbortedLatch = true;
  return go_to(State::Stop);
}

/// What every working state looks at first: an error stop, and who has taken the axis.
Obstacle watch_axis(Instance& fb, const McObj& axis) {
  // The error stop comes first so that it is reported as an error even if the axis has also been
  // taken away.
  if (axis.state == McAxisState::ErrorStop) {
    return fault(fb, ErrorCode::ContinuousMovementNotPossible);
  }
  if (is_taken_away(axis)) return abort_run(fb);
  return std::nullopt;
}

// Converts the inputs that may change in each cycle. With inverted counting, an additive speed of
// 5 in drive units becomes -5 before it is converted to the motor side, while SpeedValue keeps its
// sign here. A filter value of 0.3 becomes -0.3 only if counting is inverted and the mode carries
// the sign bit.
void take_cyclic_values(Instance& fb, const McObj& axis) {
  const bool inverted = counts_inverted(axis);
  fb.SpeedValue = axis.modulo.to_drive(fb.Velocity);
  const float additive = axis.modulo.to_drive(fb.AdditiveVelocity);
  fb.AdditiveValue = inverted ? -additive : additive;
  fb.AdditiveDriveValue = drive_to_motor(axis, fb.AdditiveValue);
  const bool signed_filter = (to_underlying(fb.Mode) & signed_filter_bit) != 0;
  fb.FilterCoefValue = inverted && signed_filter ? -fb.FilterValue : fb.FilterValue;
}

// Covers only the three values that are sent cyclically; NaN and infinity both fail. The ramps
// have their own test in take_ramps, as they matter only for the start and the stop.
bool are_numbers(const Instance& fb) {
  return all_finite({fb.Velocity, fb.AdditiveVelocity, fb.FilterValue});
}

/// A ramp that is no number keeps the one taken at the start.
void take_ramps(Instance& fb, const McObj& axis) {
  // One bad ramp keeps both: NaN as Acceleration also leaves a new Deceleration of 50 unused.
  if (!all_finite({fb.Acceleration, fb.Deceleration})) return;
  fb.AccelerationValue = axis.modulo.to_drive(fb.Acceleration);
  fb.DecelerationValue = axis.modulo.to_drive(fb.Deceleration);
}

// Runs at the start and again when the block resumes from standstill, so a mode changed during the
// stop is taken over there, whereas run treats a change as an error.
void take_inputs(Instance& fb, const McObj& axis) {
  take_cyclic_values(fb, axis);
  take_ramps(fb, axis);
  fb.ModeValue = fb.Mode;
  fb.ControllerFlag = fb.UseControllerParameters;
  // finish compares this with Enable to tell a new request from one that has been there all along.
  fb.LastEnable = fb.Enable;
  if (fb.UseControllerParameters) {
    fb.GainValue = fb.ProportionalAmplification;
    fb.IntegralTimeValue = fb.IntegralActionTime;
  }
}

void send_cyclic_values(const Instance& fb, McAxisData& channel) {
  set_cyclic_value(channel, fb.WriteSlot1, fb.SpeedValue);
  set_cyclic_value(channel, fb.WriteSlot2, fb.AdditiveDriveValue);
  set_cyclic_value(channel, fb.WriteSlot3, fb.FilterCoefValue);
}

// Call it only once the list has been sent. SavedState names the sender, from which list_done
// picks the follow-up work and await_list tells a failed read of the settings from other failed
// lists.
Step await(Instance& fb, State sent_by, State next) {
  fb.SavedState = to_underlying(sent_by);
  fb.NextState = to_underlying(next);
  return next_call(State::AwaitList);
}

// Index 0 is the set speed, 1 the additive speed and 2 the filter coefficient. The VAR block must
// have been claimed before, as its instance number is part of the result.
ParId variable(const Instance& fb, unsigned index) {
  return Dfb{fb.VarInstance}[DfbPar::VarReal0 + index];
}

// Start
// ---------------------------------------------------------------------------------------------

ErrorCode start_error(const Instance& fb, const McObj& axis) {
  if (axis.app->identity.interface_kind == InterfaceKind::Can) return ErrorCode::NotOnCanBus;
  if (const ErrorCode error = check_torque_drive(axis); error != ErrorCode::None) return error;
  // A ramp of 0.05 counts as unset, which is accepted only with a limit set to take its place. NaN
  // compares false here and is caught by the finite test further down.
  const bool ramps_unset =
      double{fb.Acceleration} <= least_ramp || double{fb.Deceleration} <= least_ramp;
  if (ramps_unset && axis.parameters.limit_set == LimitSet::None) return ErrorCode::InvalidInput;
  if (!is_one_of(fb.Mode, FilterValueIsC0, FilterValueIsC1)) return ErrorCode::InvalidInput;
  if (!are_numbers(fb) || !all_finite({fb.Acceleration, fb.Deceleration})) {
    return ErrorCode::InvalidInput;
  }
  return ErrorCode::None;
}

Step start(Instance& fb, McObj& axis) {
  fb.ActiveLatch = fb.StopRunning = fb.ParametersSetLatch = fb.LastEnable = false;
  fb.PendingErrorID = ErrorCode::None;
  forget_saved(fb);
  const McObjLock lock{axis};
  if (!lock) return retry();
  // From here on no path returns retry, so a repeated call cannot meet the semaphore that this
  // block itself took.
  if (!LockSemaphore(axis.channel->locks.velocity_control, fb.SemaphoreKey)) {
    return fail(ErrorCode::InstanceAlreadyActive);
  }
  if (axis.state != McAxisState::StandStill) return fail(ErrorCode::NotInThisState);
  if (const auto obstacle = fail_on(start_error(fb, axis))) return *obstacle;
  take_inputs(fb, axis);
  // Announces the coming state while the setup lists run. list_done clears it once the axis is
  // owned, await_list when a list fails, and unlock if the block ends earlier.
  axis.pending_state = McAxisState::VelocityControl;
  return go_to(State::SaveParameters).traced();
}

// The drive is still unchanged here, so a dropped Enable, an error stop or a lost axis ends the
// block directly instead of going through Stop.
Step save_parameters(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::ContinuousMovementNotPossible);
  if (is_taken_away(axis)) return aborted();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.read(ParId::ActualPositionSource, fb.SavedEncoderParID);
  list.read(ParId::SpeedGain, fb.SavedGain);
  list.read(ParId::SpeedIntegralTime, fb.SavedIntegralTime);
  list.read(ParId::PredictionTime, fb.SavedPredictionTime);
  if (!list.send(kind.id)) return retry();
  return await(fb, State::SaveParameters, State::CreateBlocks);
}

// Setting the drive up
// --------------------------------------------------------------------------------------

void add_speed_in_units(const Instance& fb, ListWriter& list, const McObj& axis) {
  const Dfb arith{fb.ArithInstance};
  if (list.create_once(arith[DfbPar::ArithMode])) {
    list.add(arith[DfbPar::ArithMode], std::uint16_t{0});
    list.add(arith[DfbPar::ArithInput1], ParId::SpeedControllerActualSpeed);
    list.add(arith[DfbPar::ArithInput2], ParId::ConstantZero);
    list.add(arith[DfbPar::ArithMode], arith_multiply);
  }
  const EncoderGroup& encoder = axis.app->encoder;
  // Units per revolution: 1000 units over 4 revolutions give 250. Zero revolutions give a factor
  // of 1, which avoids a division by zero.
  const float factor = encoder.revolutions == 0 ? 1.0f
                                                : static_cast<float>(encoder.units) /
                                                      static_cast<float>(encoder.revolutions);
  // Sent at every setup, also when the wiring is kept, because the scaling or the count direction
  // may differ from the last time. A factor of 250 becomes -250 with inverted counting.
  list.add(arith[DfbPar::ArithFactor1], counts_inverted(axis) ? -factor : factor);
}

void add_monitor(ListWriter& list, MonitorSlot slot, ParId par_id) {
  list.add(ParId::MonitorIndex, to_underlying(slot));
  list.add(ParId::MonitorParId, par_id);
}

Step create_blocks(Instance& fb, McObj& axis) {
  if (!fb.Enable) return go_to(State::Stop);
  if (const auto obstacle = watch_axis(fb, axis)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const DfbClaim var{.type = DfbType::Var, .user = kind.id};
  const DfbClaim arith{.type = DfbType::Arith, .user = kind.id};
  for (const auto& [claim, index] : {std::pair{var, &fb.VarInstance}, {arith, &fb.ArithInstance}}) {
    if (const auto obstacle = claim_dfb(axis, claim, *index)) {
      if (!obstacle->is_failure()) return *obstacle;
      *index = 0;
      return fault(fb, obstacle->error);
    }
  }
  (void)list.create_once(variable(fb, 0));
  add_speed_in_units(fb, list, axis);
  // The saved source is shown as the position because reconfigure points ActualPositionSource at
  // the set position.
  add_monitor(list, MonitorSlot::Position, fb.SavedEncoderParID);
  add_monitor(list, MonitorSlot::Speed, Dfb{fb.ArithInstance}[DfbPar::ArithResultReal]);
  if (!list.send(kind.id, {.movement = true, .library = true})) return retry();
  return await(fb, State::CreateBlocks, State::SetUpWrites);
}

Step set_up_writes(Instance& fb, McObj& axis) {
  const CycInitRecord request{.fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey};
  const Obstacle obstacle = CyclicWriteInit(axis, request,
                                            {{variable(fb, 0), sizeof(float), &fb.WriteSlot1},
                                             {variable(fb, 1), sizeof(float), &fb.WriteSlot2},
                                             {variable(fb, 2), sizeof(float), &fb.WriteSlot3}});
  // The slots get real values before reconfigure connects the drive's speed sources to the
  // variables.
  if (!obstacle) {
    send_cyclic_values(fb, *axis.channel);
    return go_to(State::Reconfigure);
  }
  if (obstacle->is_failure()) {
    fb.VarInstance = 0;
    return fault(fb, obstacle->error);
  }
  return obstacle->is_abort() ? abort_run(fb) : *obstacle;
}

float prediction_time(const McObj& axis) {
  const std::uint8_t korvex = axis.app->hardware.korvex_id;
  // Software and simulated drives predict over one NC cycle: 2000 microseconds times 1e-6 give
  // 0.002 s. Other drives get the fixed 0.0004 s.
  if (!is_one_of(korvex, software_drive_korvex_id, simulated_drive_korvex_id)) {
    return default_prediction_s;
  }
  return static_cast<float>(axis.channel->module->nc_mod->cycle_us) * s_per_us;
}

// Variable 2 feeds the coefficient that the mode names. The other coefficient is tied to
// MotorPeakTorque for FilterValueIsC0 and has no source otherwise.
void add_filter_sources(const Instance& fb, ListWriter& list) {
  if (fb.ModeValue == FilterValueIsC0) {
    list.add(ParId::CurrentFilter3C1Source, ParId::MotorPeakTorque);
    list.add(ParId::CurrentFilter3C0Source, variable(fb, 2));
  } else {
    list.add(ParId::CurrentFilter3C0Source, ParId::None);
    list.add(ParId::CurrentFilter3C1Source, variable(fb, 2));
  }
}

void add_gains(const Instance& fb, ListWriter& list) {
  list.add(ParId::SpeedGain, fb.GainValue);
  list.add(ParId::SpeedIntegralTime, fb.IntegralTimeValue);
}

// Runs for the first setup and again on a resume. ActiveLatch tells them apart: once the movement
// has been active, the speed sources, the prediction time and the position source are already in
// place, and only the filter and, if asked for, the gains are sent.
Step reconfigure(Instance& fb, McObj& axis) {
  if (const auto obstacle = watch_axis(fb, axis)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (!fb.ActiveLatch) {
    list.add(ParId::CyclicSpeedSource, variable(fb, 0));
    list.add(ParId::AdditiveSetSpeedSource, variable(fb, 1));
    list.add(ParId::CurrentFilter3Coefficient1, 0.0f);
    list.add(ParId::CurrentFilter3Coefficient2, 0.0f);
  }
  // The filter stays off while its sources change; start_movement switches it on again.
  list.add(ParId::CurrentFilter3Type, filter_off);
  add_filter_sources(fb, list);
  if (!fb.ActiveLatch) {
    list.add(ParId::PredictionTime, prediction_time(axis));
    list.add(ParId::ActualPositionSource, ParId::SetPosition);
  }
  if (fb.ControllerFlag) add_gains(fb, list);
  if (!list.send(kind.id, {.movement = true, .library = true})) return retry();
  return await(fb, State::Reconfigure, State::Start);
}

/// The ramps of the start: the block's own, or where they are unset those of the limit set.
SpeedsAndRamps start_ramps(const Instance& fb, const McObj& axis) {
  const float acceleration = fb.AccelerationValue;
  const float deceleration = fb.DecelerationValue;
  // The speeds stay 0, since start_movement takes them from the maximum limits. Acceleration and
  // deceleration each apply to both directions.
  SpeedsAndRamps ramps{0, 0, acceleration, deceleration, acceleration, deceleration};
  const SpeedsAndRamps* set =
      axis.parameters.limit_set == LimitSet::Maximum ? &axis.app->limits.maximum
      : axis.parameters.limit_set == LimitSet::Basis ? &axis.app->basis.parameters
                                                     : nullptr;
  if (set == nullptr) return ramps;
  // Each ramp is replaced on its own: acceleration 0 with deceleration 500 takes both
  // accelerations from the limit set and keeps 500 for both decelerations.
  if (double{acceleration} <= least_ramp) {
    ramps.positive_acceleration = set->positive_acceleration;
    ramps.negative_acceleration = set->negative_acceleration;
  }
  if (double{deceleration} <= least_ramp) {
    ramps.positive_deceleration = set->positive_deceleration;
    ramps.negative_deceleration = set->negative_deceleration;
  }
  return ramps;
}

Step start_movement(Instance& fb, McObj& axis) {
  if (!fb.Enable) return go_to(State::Stop);
  if (const auto obstacle = watch_axis(fb, axis)) return *obstacle;
  const SpeedsAndRamps ramps = start_ramps(fb, axis);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const SpeedsAndRamps& maximum = axis.app->limits.maximum;
  list.add_if_changed(AxisPar::PositiveSpeed, maximum.positive_speed,
                      axis.basis_shadows.positive_speed);
  list.add_if_changed(AxisPar::NegativeSpeed, maximum.negative_speed,
                      axis.basis_shadows.negative_speed);
  add_ramps(list, axis, ramps);
  // The speed goes into the variable in the same list as the start and ahead of it, so the
  // movement does not depend on a cyclic write having arrived.
  list.add(variable(fb, 0), fb.SpeedValue);
  if (fb.ModeValue == FilterValueIsC1) list.add(variable(fb, 2), fb.FilterCoefValue);
  list.add(ParId::CurrentFilter3Type, filter_from_coefficients);
  list.add(ParId::StartCyclicSpeedMove, cyclic_speed_start);
  if (!list.send(kind.id, {.movement = true, .library = true})) return retry();
  // Announced only once the list is on its way, since a failed send returns earlier and repeats
  // the whole step. list_done needs the number to take the axis over.
  fb.CommandNumber = announce_command(axis, kind.id, McAxisState::VelocityControl);
  return await(fb, State::Start, State::Running);
}

// Running
// --------------------------------------------------------------------------------------------

Step run(Instance& fb, McObj& axis) {
  if (!fb.Enable) {
    // The stop brakes with DecelerationValue, so a ramp changed during the run takes effect here.
    take_ramps(fb, axis);
    fb.LastEnable = false;
    return go_to(State::Stop);
  }
  // The drive keeps the last set values while the axis stops.
  if (!are_numbers(fb)) return fault(fb, ErrorCode::InvalidInput);
  take_cyclic_values(fb, axis);
  send_cyclic_values(fb, *axis.channel);
  fb.ControllerFlag = fb.UseControllerParameters;
  if (axis.state == McAxisState::ErrorStop)
    return fault(fb, ErrorCode::ContinuousMovementNotPossible);
  // The axis has left this block's state. Neither an error nor AbortedLatch is set, so finish
  // returns aborted if Enable has stayed on.
  if (axis.state != McAxisState::VelocityControl) return go_to(State::Stop);
  if (fb.Mode != fb.ModeValue) return fault(fb, ErrorCode::InputChangedWhileEnabled);
  fb.ActiveLatch = true;
  // Withdrawing the flag sends nothing, and the gains stay in the drive. It only clears the
  // latches, so that setting the flag again sends the gains once more.
  if (!fb.UseControllerParameters) {
    fb.ControllerFlag = fb.ParametersSetLatch = false;
  } else if (!fb.ParametersSetLatch) {
    // Taken once each time the flag is set: during the run, later changes of the two inputs have
    // no effect until the flag is withdrawn and set again.
    fb.GainValue = fb.ProportionalAmplification;
    fb.IntegralTimeValue = fb.IntegralActionTime;
    return go_to(State::SetGains);
  }
  return stay();
}

// No new set speeds go out until the list is done and run is back; the slots keep the last ones.
Step set_gains(Instance& fb, McObj& axis) {
  if (!fb.Enable) return go_to(State::Stop);
  if (const auto obstacle = watch_axis(fb, axis)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  add_gains(fb, list);
  if (!list.send(kind.id)) return retry();
  return await(fb, State::SetGains, State::Running);
}

// The answer to a list
// ---------------------------------------------------------------------------------------

Step list_done(Instance& fb, McObj& axis) {
  const auto sent_by = static_cast<State>(fb.SavedState);
  const auto next = static_cast<State>(fb.NextState);
  fb.SavedState = fb.NextState = 0;
  switch (sent_by) {
    // reconfigure sends the gains only with ControllerFlag, so the latch takes the same value and
    // run need not send them again.
    case State::Reconfigure: fb.ParametersSetLatch = fb.ControllerFlag; break;
    case State::SetGains: fb.ParametersSetLatch = true; break;
    case State::Start:
      if (take_ownership(axis, {kind.id, fb.CommandNumber}, McAxisState::VelocityControl)) {
        axis.pending_state = {};
        fb.ActiveLatch = true;
      }
      break;
    default: break;
  }
  return go_to(next);
}

Step await_list(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  const Transfer result = poll_list(axis, fb.ListKey);
  if (result == Transfer::Running) return stay();
  if (result == Transfer::Done) return list_done(fb, axis);
  axis.pending_state = {};
  // Must come before SavedState is cleared: has_saved relies on it, and with it gone a partly
  // arrived read would count as settings to put back.
  if (fb.SavedState == to_underlying(State::SaveParameters)) {
    forget_saved(fb);
    return fail(ErrorCode::InvalidInput);
  }
  fb.SavedState = 0;
  if (result == Transfer::Cancelled) return abort_run(fb);
  return fault(fb, ErrorCode::InvalidInput);
}

// Stopping and restoring
// --------------------------------------------------------------------------------------

/// Without saved settings the drive was never changed.
Step end_unchanged(const Instance& fb) {
  if (fb.PendingErrorID != ErrorCode::None) return fail(fb.PendingErrorID);
  if (fb.AbortedLatch) return aborted();
  return idle();
}

Step stop(Instance& fb, McObj& axis) {
  if (!has_saved(fb)) return end_unchanged(fb);
  // From now on check_axis no longer steps in, so that the stop and the restore can finish.
  fb.StopRunning = true;
  // The additive speed has a source of its own beside the movement's set speed, so it is set to
  // zero separately.
  set_cyclic_value(*axis.channel, fb.WriteSlot2, 0.0f);
  // No stop command is sent when Power owns the axis, when it is in error stop or when it already
  // stands; the next state just waits for standstill.
  if (axis.owner.fb == FbId::Power || axis.state == McAxisState::ErrorStop || !axis.is_moving()) {
    return go_to(State::AwaitStandstill);
  }
  const McObjLock lock{axis};
  if (!lock) return retry();
  const float deceleration = CopyDecelLimit(axis, fb.DecelerationValue);
  if (!send_stop(axis, StopMode::WithDeceleration, deceleration, kind.id)) return retry();
  return next_call(State::AwaitStandstill);
}

// Resuming keeps the saved settings and skips their restore, so it needs a run without error or
// abort and an axis that is still in this block's state.
bool may_resume(const Instance& fb, const McObj& axis) {
  return fb.Enable && fb.PendingErrorID == ErrorCode::None && !fb.AbortedLatch &&
         axis.state == McAxisState::VelocityControl;
}

Step await_standstill(Instance& fb, McObj& axis) {
  if (axis.is_moving()) return stay();
  if (may_resume(fb, axis)) {
    take_inputs(fb, axis);
    fb.StopRunning = false;
    return go_to(State::Reconfigure);
  }
  set_cyclic_value(*axis.channel, fb.WriteSlot1, 0.0f);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  add_saved_controller(list, saved_controller(fb));
  add_default_monitor_data(list);
  if (!list.send(kind.id)) return retry();
  return await(fb, State::AwaitStandstill, State::Finish);
}

Step finish(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  fb.ActiveLatch = fb.StopRunning = fb.ParametersSetLatch = false;
  set_cyclic_value(*axis.channel, fb.WriteSlot3, 0.0f);
  // A state that another command or an error has set must stay. Only this block's own state turns
  // into standstill, and only with the controller on.
  if (axis.state == McAxisState::VelocityControl && axis.controller_on()) {
    axis.set_state(McAxisState::StandStill);
  }
  // The restore is done, so a drive lost after this leaves nothing to hand over.
  forget_saved(fb);
  if (fb.PendingErrorID != ErrorCode::None) return fail(fb.PendingErrorID);
  // Enable off is a normal end. Enable on with LastEnable off means that it dropped during the run
  // and came back, so the block returns to idle for a new start. Both on means that the stop did
  // not come from Enable, which counts as an abort.
  if (!fb.Enable || fb.LastEnable != fb.Enable) return idle();
  return aborted();
}

// Every call
// ---------------------------------------------------------------------------------------------

Obstacle check_axis(Instance& fb, const McObj& axis) {
  if (fb.State == 0 || fb.State > to_underlying(State::SetGains) || fb.StopRunning) {
    return std::nullopt;
  }
  // Initialisation and homing are asked for only before the settings are read; the later states
  // check only for an unchanged axis.
  const Checks checks = is_in(fb, State::SaveParameters)
                            ? Checks{Check::AxisUnchanged, Check::Initialised, Check::Homed}
                            : Checks{Check::AxisUnchanged};
  const Obstacle checked = check(fb, axis, checks);
  if (!checked || !checked->is_failure()) return checked;
  return fault(fb, checked->error);
}

Step pass(Instance& fb, McObj& axis) {
  if (const auto obstacle = check_axis(fb, axis)) return *obstacle;
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::SaveParameters: return save_parameters(fb, axis);
    case State::CreateBlocks: return create_blocks(fb, axis);
    case State::SetUpWrites: return set_up_writes(fb, axis);
    case State::Reconfigure: return reconfigure(fb, axis);
    case State::Start: return start_movement(fb, axis);
    case State::Running: return run(fb, axis);
    case State::SetGains: return set_gains(fb, axis);
    case State::AwaitList: return await_list(fb, axis);
    case State::Stop: return stop(fb, axis);
    case State::AwaitStandstill: return await_standstill(fb, axis);
    case State::Finish: return finish(fb, axis);
    default: return idle();
  }
}

/// A lost drive ends the block at once: the frame puts the settings back when the drive returns.
void hand_over_when_lost(const Instance& fb) {
  McObj* axis = stored_axis(fb);
  if (axis == nullptr || !fb.Busy || !has_saved(fb) || checkNWStatus(axis)) return;
  std::optional<SavedController>& pending = axis->channel->pending_restore.controller;
  if (!pending) pending = saved_controller(fb);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_VelocityControl(MC_QX_VelocityControl_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  // Must precede run_block, which may end the block and, by giving the semaphore back, forget the
  // settings that are handed over here.
  hand_over_when_lost(*fb);
  (void)run_block(*fb, kind, pass);
  if (fb->Error) fb->ActiveLatch = fb->ParametersSetLatch = false;
  fb->ControllerParametersSet = fb->ParametersSetLatch;
  // An aborted block stops showing busy at once, though its stop and restore may still be under
  // way.
  if (fb->AbortedLatch && !fb->Error) fb->Busy = false;
}
