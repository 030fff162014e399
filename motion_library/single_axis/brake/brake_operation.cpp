// MC_QX_BrakeOperation: one brake command to a drive whose controller is off.

#include <kvx10/mc/brake.hpp>

#include "frame/block.hpp"
#include "single_axis/brake/brake_commands.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_BrakeOperation_typ;

// The numbers are what fb.State holds between calls. Ended has no case of its own in pass(), so a
// pass in that state takes the default branch and gives idle().
enum class State : std::uint8_t { Idle = 0, Send = 1, AwaitList = 2, Ended = 5 };

constexpr BlockKind<ListLock> kind{.id = FbId::BrakeOperation, .finished = State::Ended};

Step start(Instance& fb, const McObj& axis) {
  if (axis.is_virtual()) return fail(ErrorCode::NotForThisAxisType);
  if (to_underlying(fb.BrakeCommand) > to_underlying(BrakeCommand::Release)) {
    return fail(ErrorCode::InvalidInput);
  }
  // The comparison relies on the order of McAxisState: everything up to Disabled is accepted, and
  // of the states behind it only ErrorStop.
  if (axis.state > McAxisState::Disabled && axis.state != McAxisState::ErrorStop) {
    return fail(ErrorCode::NotInThisState);
  }
  if (axis.controller_on()) return fail(ErrorCode::BrakeWithControllerOn);
  // Keeps the checked command, so that send() still transmits this one if the input changes while
  // it is retrying.
  fb.CommandValue = fb.BrakeCommand;
  return go_to(State::Send);
}

Step send(Instance& fb, McObj& axis) {
  // A new edge is looked for only before the list goes out; await_done() does not restart.
  if (is_new_edge(fb)) return restart();
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(ParId::BrakeCommand, brake_order(fb.CommandValue));
  return list.send(kind.id) ? next_call(State::AwaitList) : retry();
}

Step await_done(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  // The same failure is passed for both unsuccessful outcomes, so the application sees one error
  // code for either.
  const Step failed = fail(ErrorCode::ParListTransferFailed);
  return await_list(axis, fb.ListKey, done(), failed, failed);
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Send: return send(fb, axis);
    case State::AwaitList: return await_done(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_BrakeOperation(MC_QX_BrakeOperation_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
