// MC_Power. It works with `Enable` false too, so it handles its idle and error states itself.

#include <kvx10/mc/power.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_Power_typ;

// The order of the values counts: `shows_status` takes `On` to `AwaitOff` as one range.
enum class State : std::uint8_t {
  Idle = 0,
  AwaitReady = 1,
  AwaitOn = 2,
  On = 3,
  TakeAxis = 4,  ///< From whichever block moves it.
  SwitchOff = 5,
  AwaitOff = 7,
  Failed = 255,
};

constexpr BlockKind<> kind{.id = FbId::Power, .network = NetworkCheck::Before};

constexpr std::uint32_t ready_timeout_us = 7'000'000;
constexpr std::uint32_t switch_on_timeout_us = 60'000'000;

void start_timer(Instance& fb, const McObj& axis) { fb.StartTime = nc_list_of(axis).ticks; }

// Compares in ticks, not microseconds: with a tick of 1000 us, 7 s are 7000 ticks, and the time is
// up at 7001.
bool has_timed_out(const Instance& fb, const McObj& axis, std::uint32_t timeout_us) {
  const NcList& nc = nc_list_of(axis);
  return nc.ticks - fb.StartTime > timeout_us / nc.tick_us;
}

/// Only `MC_Reset` leaves ErrorStop.
void enter_state(McObj& axis, McAxisState state) {
  if (axis.state != McAxisState::ErrorStop) {
    axis.pending_state = state;
    axis.set_state(state);
  }
}

Step start(Instance& fb, const McObj& axis) {
  if (const auto obstacle = initDone(axis)) return obstacle->untraced();
  if (axis.state > fb.OffState) return fail(ErrorCode::NotInThisState);
  start_timer(fb, axis);
  return go_to(State::AwaitReady);
}

/// A commissioning tool and a setup may switch the controller on by themselves; nobody else may.
Step keep_off(const McObj& axis) {
  const bool is_permitted = axis.app->nc_test.link.taken_over() || axis.app->setup.active != 0;
  return axis.controller_on() && axis.network_up() && !is_permitted ? go_to(State::SwitchOff)
                                                                    : idle();
}

Step pass_idle(Instance& fb) {
  // With `Enable` false an axis that is not accepted is no error; the block just stays idle.
  if (const auto obstacle = accept_axis(fb)) return fb.Enable ? *obstacle : idle();
  const McObj& axis = *stored_axis(fb);
  // Taken before the start, because `await_off` and `leave_error` later put the axis back into
  // this state.
  fb.OffState = off_state(axis);
  return fb.Enable ? start(fb, axis) : keep_off(axis);
}

// Shared by `await_ready` and `await_on`. The commanded position starts from where the axis is
// now. Only `Disabled` becomes `StandStill`, so an axis in ErrorStop stays there.
Step switched_on(McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  axis.parameters.commanded_velocity = 0;
  axis.parameters.commanded_position = axis.modulo.position;
  if (axis.state == McAxisState::Disabled) axis.set_state(McAxisState::StandStill);
  axis.powered = true;
  return go_to(State::On);
}

Step await_ready(Instance& fb, McObj& axis) {
  // Nothing has been sent yet, so the block can go straight to idle without switching anything
  // off.
  if (!fb.Enable) return idle();
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  // A controller that is already on is taken over as it is, with no command sent.
  if (axis.controller_on()) return switched_on(axis);
  if (axis.app->controller.ready != 0) {
    if (!send_action(axis, actions::controller_on, kind.id)) return retry();
    // The timer starts again, so that the 60 s count from the command and not from the wait for
    // readiness.
    start_timer(fb, axis);
    return next_call(State::AwaitOn);
  }
  if (!has_timed_out(fb, axis, ready_timeout_us)) return stay();
  const McObjLock lock{axis};
  if (!lock) return retry();
  axis.set_state(McAxisState::ErrorStop);
  return fail(ErrorCode::DriveNotReady);
}

Step await_on(const Instance& fb, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  // The switch-on command is already out, so unlike in `await_ready` the way back leads through
  // switching off.
  if (!fb.Enable) return go_to(State::TakeAxis);
  if (axis.controller_on()) return switched_on(axis);
  const bool ready = axis.app->controller.ready != 0;
  // A drive that is no longer ready fails at once; only one that stays ready is given the full 60
  // s.
  if (ready && !has_timed_out(fb, axis, switch_on_timeout_us)) return stay();
  axis.powered = true;  // The frame then finds the controller off, and enters ErrorStop.
  return fail(ready ? ErrorCode::DriveInErrorState : ErrorCode::DriveNotReady);
}

Step keep_on(const Instance& fb, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  if (!fb.Enable) {
    const McObjLock lock{axis};
    if (!lock) return retry();
    enter_state(axis, McAxisState::Stopping);
    return go_to(State::TakeAxis);
  }
  if (axis.controller_on()) return stay();
  // `MC_Stop` sets `Stopping` and may use a stop that switches the controller off, so in that
  // state the loss counts as an abort and not as a drive error.
  return fail(axis.state == McAxisState::Stopping ? ErrorCode::AbortedByOtherBlock
                                                  : ErrorCode::DriveInErrorState);
}

Step take_axis(McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  // A running `MC_Stop` finds Power as the owner and reports itself aborted.
  seize_axis(axis, kind.id);
  if (axis.controller_on()) {
    enter_state(axis, axis.is_moving() ? McAxisState::Stopping : McAxisState::StandStill);
  }
  return go_to(State::SwitchOff);
}

Step switch_off(McObj& axis) {
  // A real drive has a ramp of its own for this.
  const float ramp = axis.is_virtual() ? axis.app->basis.parameters.positive_deceleration : 0;
  const McObjLock lock{axis};
  // Without the lock nothing is sent, and the whole step is repeated in either case.
  if (!lock || !send_stop(axis, StopMode::SwitchOff, ramp, kind.id)) return retry();
  // Cleared before the controller goes off, since the frame takes a powered axis with its
  // controller off for a failure and enters ErrorStop.
  axis.powered = false;
  return next_call(State::AwaitOff);
}

// `Enable` is not looked at here, so a block enabled again first finishes switching off and then
// starts from idle.
Step await_off(const Instance& fb, McObj& axis) {
  if (axis.controller_on() || axis.is_moving()) return stay();
  const McObjLock lock{axis};
  if (!lock) return retry();
  enter_state(axis, fb.OffState);
  // Ends the ownership that `take_axis` took, once the axis stands and the controller is off.
  axis.owner = {};
  return idle();
}

// Reached only with `Enable` false, as `pass` rests in `Failed` until then. A controller that is
// still on and reachable is switched off by the normal road; otherwise only the states are tidied
// up.
Step leave_error(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  if (axis.state != McAxisState::ErrorStop && axis.controller_on() && axis.network_up()) {
    // The block goes on working instead of ending, so the error must not stay with it while it
    // switches off.
    fb.InternalErrorID = ErrorCode::None;
    axis.set_state(McAxisState::Stopping);
    return go_to(State::TakeAxis);
  }
  // ErrorStop is left to `MC_Reset`, and `Stopping` to whoever stops the axis.
  if (!is_one_of(axis.state, McAxisState::ErrorStop, McAxisState::Stopping)) {
    axis.set_state(fb.OffState);
  }
  axis.powered = false;
  return idle();
}

Step pass(Instance& fb) {
  const State state{fb.State};
  // Idle comes before the look at the stored axis, because `pass_idle` is where an axis is
  // accepted.
  if (state == State::Idle) return pass_idle(fb);
  if (state == State::Failed && fb.Enable) return rest();
  McObj* axis = stored_axis(fb);
  // A failed block may never have had a valid axis, and then has nothing to switch off.
  if (axis == nullptr) return state == State::Failed ? idle() : fail(ErrorCode::AxisInvalid);
  switch (state) {
    case State::AwaitReady: return await_ready(fb, *axis);
    case State::AwaitOn: return await_on(fb, *axis);
    case State::On: return keep_on(fb, *axis);
    case State::TakeAxis: return take_axis(*axis);
    case State::SwitchOff: return switch_off(*axis);
    case State::AwaitOff: return await_off(fb, *axis);
    case State::Failed: return leave_error(fb, *axis);
    default: return idle();
  }
}

// `Status` thus stays TRUE while the block switches off, and falls when it is idle or has failed.
constexpr bool shows_status(State state) { return state >= State::On && state <= State::AwaitOff; }

/// `keep_on` with `Enable` and the axis as they were, which the skeleton has seen.
bool watch(const Instance&, const McObj&, const KVX10AXIS_typ& structure) {
  return structure.controller.on != 0;
}

[[gnu::noinline]] void call_in_full(Instance& fb) {
  run_states(fb, kind, pass);
  fb.Status = shows_status(State{fb.State});
}

}  // namespace
}  // namespace kvx10::mc

void MC_Power(MC_Power_typ* fb) {
  using namespace kvx10::mc;
  if (fb == nullptr) return;
  // In the steady `On` state this short look replaces the full run; any call it does not cover
  // goes through `call_in_full`.
  if (keeps_watching(*fb, kind, State::On, watch)) {
    fb->Status = shows_status(State::On);
  } else {
    call_in_full(*fb);
  }
}
