// MC_QX_Simulation: one action, then the axis structure's simulation bytes show the outcome.

#include <kvx10/mc/drive_diagnosis.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_Simulation_typ;
using enum SimulationMode;

enum class State : std::uint8_t {
  Idle = 0,
  Send = 10,
  AwaitAcceptance = 20,
  AwaitAxis = 30,
  Finished = 40,
};

constexpr BlockKind<> kind{.id = FbId::Simulation, .finished = State::Finished};

// The checks run from axis type to mode to axis state, and the first that fails decides the error
// the block shows.
Step start(Instance& fb, const McObj& axis) {
  if (axis.app->identity.type != NcObjectType::Axis) return fail(ErrorCode::NotForThisAxisType);
  if (!is_one_of(fb.Mode, On, Off, Read, Send, SendAndSwitchOn)) {
    return fail(ErrorCode::InvalidInput);
  }
  // Read is the one mode accepted outside Disabled; On for an axis in another state ends here with
  // NotInThisState.
  if (axis.state != McAxisState::Disabled && fb.Mode != Read) {
    return fail(ErrorCode::NotInThisState);
  }
  // The later states use this copy, so a Mode input that changes during the job alters neither the
  // action sent nor the outcome waited for.
  fb.ModeValue = fb.Mode;
  return go_to(State::Send);
}

Step send(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  if (is_new_edge(fb)) return restart();
  const bool is_on = axis.app->simulation.on != 0;
  // On and Off end here without an action when the axis already shows the wanted state, for
  // example Off with on == 0. The other three modes are sent in any case.
  if ((fb.ModeValue == On && is_on) || (fb.ModeValue == Off && !is_on)) return done().traced();
  // The mode's number is itself the action number, so renumbering SimulationMode would change what
  // is sent.
  const NcAction action{Subject::Simulation, Action{to_underlying(fb.ModeValue)}};
  return send_action(axis, action, kind.id) ? next_call(State::AwaitAcceptance) : retry();
}

Step await_acceptance(const McObj& axis) {
  const NcPlcopenExt& extension = *axis.nc_object->plcopen;
  return await_outcome(extension.done, extension.error, go_to(State::AwaitAxis),
                       fail(ErrorCode::DriveError));
}

Step await_axis(const Instance& fb, const McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  const SimulationGroup& simulation = axis.app->simulation;
  const SimulationMode mode = fb.ModeValue;
  // The byte to wait for depends on the mode: SendAndSwitchOn with initialised = 1 but on = 0
  // keeps waiting, whereas Send would be done. This step sets no time limit of its own.
  const bool shown = (is_one_of(mode, Send, Read) && simulation.initialised != 0) ||
                     (is_one_of(mode, SendAndSwitchOn, On) && simulation.on != 0) ||
                     (mode == Off && simulation.on == 0);
  return shown ? done() : stay();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Send: return send(fb, axis);
    case State::AwaitAcceptance: return await_acceptance(axis);
    case State::AwaitAxis: return await_axis(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_Simulation(MC_QX_Simulation_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
