// MC_QX_InitAutEvent: one event slot of a state, as the application gives it. The drive checks it.

#include <kvx10/mc/cam_automat.hpp>

#include "frame/automat/owner.hpp"
#include "frame/automat/writer.hpp"
#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitAutEvent_typ;

enum class State : std::uint8_t { Idle = 0, Send = 1, AwaitList = 2, Finished = 30 };

constexpr BlockKind<ListLock> kind{.id = FbId::InitAutEvent, .finished = State::Finished};

Step send(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const auto rule = Reprogramming::NotACouplingOrRunning;
  if (const auto obstacle = fail_on(check_reprogramming(axis, rule))) return *obstacle;
  // Plain entries, as given: nothing is compared with the shadow, and nothing is left out.
  list.add(AxisPar::AutomatStateIndex, fb.StateIndexValue);
  list.add(AxisPar::AutomatEventIndex, fb.EventIndexValue);
  list.add(AxisPar::AutomatEventType, fb.EventTypeValue);
  list.add(AxisPar::AutomatEventAttribute, fb.AttributeValue);
  list.add(AxisPar::AutomatEventAction, fb.ActionValue);
  list.add(AxisPar::AutomatNextState, fb.NextStateValue);
  if (!list.send(kind.id)) return retry();
  axis.automat_owner = kind.id;
  return next_call(State::AwaitList);
}

/// The slot as the edge found it.
Step start(Instance& fb) {
  fb.StateIndexValue = fb.StateIndex;
  fb.EventIndexValue = fb.EventIndex;
  fb.EventTypeValue = fb.EventType;
  fb.AttributeValue = fb.Attribute;
  fb.ActionValue = fb.Action;
  fb.NextStateValue = fb.NextState;
  return go_to(State::Send);
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Send: return send(fb, axis);
    case State::AwaitList:
      if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
      return await_list(axis, fb.ListKey, done(), fail(ErrorCode::InvalidInput));
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitAutEvent(MC_QX_InitAutEvent_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
