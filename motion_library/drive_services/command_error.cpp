// MC_QX_CommandError: the NC manager writes the response to the drive's parameter for it.

#include <kvx10/mc/drive_diagnosis.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CommandError_typ;

enum class State : std::uint8_t {
  Idle = 0,
  AwaitAxis = 1,
  Send = 2,
  AwaitWrite = 3,
  Finished = 200
};

constexpr BlockKind<> kind{
    .id = FbId::CommandError, .finished = State::Finished, .edge_ends_error = true};

Step send(const Instance& fb, McObj& axis) {
  axis.app->command_error.response = to_underlying(fb.ErrorResponseValue);
  return send_action(axis, actions::command_error, kind.id) ? next_call(State::AwaitWrite)
                                                            : retry();
}

/// A failed write is shown as an input that the drive has refused.
Step await_write(const McObj& axis) {
  const CommandErrorRequest& request = axis.app->command_error;
  return await_outcome(request.done != 0, request.failed != 0, done(),
                       fail(ErrorCode::InvalidInput));
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: fb.ErrorResponseValue = fb.ErrorResponse; return go_to(State::AwaitAxis);
    case State::AwaitAxis: return initDone(axis).value_or(go_to(State::Send));
    case State::Send: return send(fb, axis);
    case State::AwaitWrite: return await_write(axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CommandError(MC_QX_CommandError_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
