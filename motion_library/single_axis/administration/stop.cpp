// MC_Stop. It takes the axis before anything is sent, so no movement can slip in behind it.

#include <kvx10/mc/stop.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_Stop_typ;

enum class State : std::uint8_t {
  Idle = 0,
  TakeAxis = 1,
  Send = 2,
  Stopping = 3,
  Holding = 10,  ///< Done or aborted. It has the axis to give back, so it is no plain end state.
};

constexpr BlockKind<> kind{.id = FbId::Stop};

Step start(Instance& fb, const McObj& axis) {
  fb.DecelerationValue = CopyDecelLimit(axis, axis.modulo.to_drive(fb.Deceleration));
  const bool another_stops = axis.owner.fb == kind.id && axis.owner.number != fb.CommandNumber;
  return another_stops ? fail(ErrorCode::MovementNotAllowed) : go_to(State::TakeAxis);
}

Step take_axis(Instance& fb, McObj& axis) {
  using enum McAxisState;
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  const McObjLock lock{axis};
  if (!lock) return retry();
  if (axis.state < StandStill || is_one_of(VelocityControl, axis.state, axis.pending_state)) {
    return fail(ErrorCode::MovementNotAllowed);
  }
  fb.CommandNumber = seize_axis(axis, kind.id);
  if (axis.state != ErrorStop) axis.set_state(Stopping);
  axis.pending_state = Stopping;
  return go_to(State::Send);
}

bool send_configured_stop(McObj& axis, std::uint8_t index) {
  StopGroup& stop = axis.app->stop;
  stop.index = index;
  // A stop that switches the controller off on purpose is no reason for ErrorStop.
  if (!axis.is_virtual() && stop.configurations[index].controller_stays_on == 0) {
    axis.powered = false;
  }
  return send_stop(axis, StopMode::Configured, 0, kind.id);
}

Step send(const Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  const std::uint8_t setting = axis.parameters.stop_setting;
  const bool sent =
      setting < std::size(axis.app->stop.configurations)
          ? send_configured_stop(axis, setting)
          : send_stop(axis, StopMode::WithDeceleration, fb.DecelerationValue, kind.id);
  if (!sent) return retry();
  axis.parameters.commanded_velocity = 0;
  return next_call(State::Stopping);
}

bool has_lost_axis(const Instance& fb, const McObj& axis) {
  return axis.owner.fb == FbId::Power || axis.owner.number != fb.CommandNumber ||
         axis.state == McAxisState::Disabled;
}

void withdraw_pending_stop(McObj& axis) {
  if (axis.pending_state == McAxisState::Stopping) axis.pending_state = {};
}

Step await_standstill(Instance& fb, McObj& axis) {
  if (has_lost_axis(fb, axis)) {
    withdraw_pending_stop(axis);
    fb.State = to_underlying(State::Holding);
    return aborted(FbId::Power);
  }
  if (axis.is_moving() || (!axis.powered && axis.controller_on())) return stay();
  fb.Done = true;
  return rest(State::Holding);
}

void give_axis_back(Instance& fb, McObj& axis) {
  if (axis.state == McAxisState::Stopping && axis.owner.number == fb.CommandNumber) {
    axis.set_state(resting_state(axis));
    axis.owner = axis.last = {};
    axis.parameters.commanded_velocity = 0;
    axis.parameters.commanded_position = axis.modulo.position;
    // The numbers start afresh, and the next stop of another instance must not pass as this one's.
    fb.CommandNumber = 0;
  }
  withdraw_pending_stop(axis);
}

Step hold(Instance& fb, McObj& axis) {
  if (!fb.Execute || is_new_edge(fb)) {
    if (const McObjLock lock{axis}) {
      give_axis_back(fb, axis);
      return fb.Execute ? restart() : idle();
    }
  }
  fb.AbortedLatch |= has_lost_axis(fb, axis);
  fb.Done = !fb.AbortedLatch;
  return rest();
}

/// A new edge starts the block afresh at once, unless that would leave behind an axis that it has
/// taken: with another `Axis`, that one is brought to rest and given back first (see `hold`).
bool restarts_now(const Instance& fb, State state) {
  if (state == State::Holding || !is_new_edge(fb)) return false;
  return state < State::Send || fb.Axis.word() == fb.StoredAxis.word();
}

Step pass(Instance& fb, McObj& axis) {
  const State state{fb.State};
  if (restarts_now(fb, state)) return restart();
  switch (state) {
    case State::Idle: return start(fb, axis);
    case State::TakeAxis: return take_axis(fb, axis);
    case State::Send: return send(fb, axis);
    case State::Stopping: return await_standstill(fb, axis);
    case State::Holding: return hold(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_Stop(MC_Stop_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
