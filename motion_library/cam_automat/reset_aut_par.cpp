// MC_QX_ResetAutPar: the global part and the states of the automat back to the drive's defaults.

#include <kvx10/mc/cam_automat.hpp>

#include "frame/automat/writer.hpp"
#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_ResetAutPar_typ;

enum class State : std::uint8_t {
  Idle = 0,
  AwaitAxis = 5,
  Send = 10,
  AwaitList = 20,
  Finished = 30
};

constexpr BlockKind<ListLock> kind{.id = FbId::ResetAutPar, .finished = State::Finished};

// Relies on the order of the enumerators: the range includes SynchronizedMotion, excludes
// OtherMotion, and leaves out CyclicSynchronized within it. A state inserted between the two
// bounds would count as synchronised.
bool is_synchronised(McAxisState state) {
  return state >= McAxisState::SynchronizedMotion && state < McAxisState::OtherMotion &&
         state != McAxisState::CyclicSynchronized;
}

// Each selector may be none, but not both at once, since the list would then have nothing to
// reset.
bool selectors_valid(const Instance& fb) {
  const bool global = is_one_of(fb.GlobalReset, Instance::reset_selected, Instance::reset_none);
  const bool states = fb.StateReset < automat_state_count ||
                      is_one_of(fb.StateReset, Instance::reset_all_states, Instance::reset_none);
  const bool something =
      fb.GlobalReset != Instance::reset_none || fb.StateReset != Instance::reset_none;
  return global && states && something;
}

// The selectors are checked but not copied, so a wrong input fails at once and not only after the
// wait for the axis.
Step start(const Instance& fb, const McObj& axis) {
  if (is_synchronised(axis.state)) return fail(ErrorCode::NotInThisState);
  if (!selectors_valid(fb)) return fail(ErrorCode::InvalidInput);
  return go_to(State::AwaitAxis);
}

/// Resets the drive's parts and their images in the shadow together.
void write_reset(const Instance& fb, McObj& axis, ListWriter& list) {
  if (fb.GlobalReset == Instance::reset_selected) {
    axis.automat.global = {};
    // One parameter resets every part, and its value names the part: this constant for the global
    // part, otherwise the state's index.
    list.add(AxisPar::AutomatReset, reset_global_part);
  }
  const AutShadowState reset_state = template_state(axis);
  const auto reset = [&](std::uint8_t state) {
    axis.automat.states[state] = reset_state;
    list.add(AxisPar::AutomatReset, state);
  };
  if (fb.StateReset == Instance::reset_all_states) {
    // State 0 is included, which gives one entry for each state.
    for (std::uint8_t state = 0; state < automat_state_count; ++state) reset(state);
  } else if (fb.StateReset != Instance::reset_none) {
    // The index is within the array because send checks the selectors in the same call, just
    // before this.
    reset(fb.StateReset);
  }
}

Step send(Instance& fb, McObj& axis) {
  // The selectors are read here again: the application may have changed them while it waited.
  if (!selectors_valid(fb)) return fail(ErrorCode::InvalidInput);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  write_reset(fb, axis, list);
  if (!list.send(kind.id, {.library = true})) return retry();
  axis.automat_owner = kind.id;
  return next_call(State::AwaitList);
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    // An obstacle from initDone is returned as it is. Only when there is none does the block move
    // on to Send.
    case State::AwaitAxis: return initDone(axis).value_or(go_to(State::Send));
    case State::Send: return send(fb, axis);
    case State::AwaitList:
      return await_list(axis, fb.ListKey, done(), fail(ErrorCode::InvalidInput));
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_ResetAutPar(MC_QX_ResetAutPar_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
