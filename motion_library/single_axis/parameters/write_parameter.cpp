// MC_WriteParameter and MC_WriteBoolParameter. The library takes a value only when the drive has.

#include "single_axis/parameters/parameter_table.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_WriteParameter_typ;

enum class State : std::uint8_t { Idle = 0, Send = 1, AwaitList = 2, Finished = 7 };

constexpr BlockKind<ListLock> kind{
    .id = FbId::WriteParameter, .finished = State::Finished, .watches_axis = true};

Step start(Instance& fb) {
  // Number and value are copied, so that what is adopted after the wait is what was sent, even if
  // the inputs have changed since.
  fb.ParameterNumberValue = fb.ParameterNumber;
  fb.ValueCopy = fb.Value;
  return go_to(State::Send);
}

Step adopt(const Instance& fb, McObj& axis) {
  // Needs no null check: `send` has found the row and its `adopt` before either way leads here,
  // and the copied number does not change in between.
  find_parameter(fb.ParameterNumberValue)->adopt(axis, fb.ValueCopy);
  return done();
}

Step send(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  if (const auto obstacle = initDone(axis)) return *obstacle;
  const ParameterRow* row = find_parameter(fb.ParameterNumberValue);
  // Whether the axis has the parameter matters only for a row with an `enter`. A value that the
  // library keeps for itself is taken on any axis.
  if (row == nullptr || row->adopt == nullptr || (row->enter != nullptr && !row->exists_on(axis))) {
    return fail(ErrorCode::InvalidParameterNumber);
  }
  if (row->accepts != nullptr && !row->accepts(axis, fb.ValueCopy)) {
    return fail(ErrorCode::InvalidParameterValue);
  }
  // Nothing goes to the drive, so neither the list lock nor a wait is needed.
  if (row->enter == nullptr) return adopt(fb, axis).traced();

  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  row->enter(list, axis, fb.ValueCopy);
  // The override row adds no entries. It has waited for the lock, and can now be adopted without
  // an answer.
  if (list.empty()) return adopt(fb, axis);
  return list.send(kind.id) ? next_call(State::AwaitList) : retry();
}

Step await_answer(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (list_result(axis)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return adopt(fb, axis);
    // If the drive does not take the list, `adopt` is not called and the library keeps its old
    // value.
    default: return fail(ErrorCode::InvalidParameterValue);
  }
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Send: return send(fb, axis);
    case State::AwaitList: return await_answer(fb, axis);
    default: return idle();
  }
}

constexpr BlockKind<> bool_kind{.id = FbId::WriteBoolParameter};

/// Its refusal goes into the trace, but not into the axis's error records.
Step bool_pass(MC_WriteBoolParameter_typ& fb, McObj& axis) {
  if (is_in(fb, State::Idle)) {
    fb.ParameterNumberValue = fb.ParameterNumber;
    return go_to(State::Send);
  }
  // Once the axis is initialised, every number ends in the refusal below.
  if (const auto obstacle = initDone(axis)) return obstacle->untraced();
  constexpr ErrorCode refusal = ErrorCode::InvalidParameterNumber;
  // Entered by hand, because the returned step is marked as untraced.
  trace_block_event(&list_of(axis), bool_kind.id, TraceInfo::BlockError, &axis,
                    to_underlying(refusal));
  return fail(refusal).untraced();
}

}  // namespace
}  // namespace kvx10::mc

void MC_WriteParameter(MC_WriteParameter_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}

void MC_WriteBoolParameter(MC_WriteBoolParameter_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, bool_kind, bool_pass);
}
