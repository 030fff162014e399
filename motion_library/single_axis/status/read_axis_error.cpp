// MC_ReadAxisError. It goes on working when the drive is lost, since that is an error to show.

#include <kvx10/mc/axis_error.hpp>

#include "frame/block.hpp"
#include "frame/transfer/error_text.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_ReadAxisError_typ;

enum class State : std::uint8_t {
  Idle = 0,
  AwaitRecord = 10,
  AwaitText = 20,
  Showing = 30,
  ClearText = 40,
};

constexpr BlockKind<> kind{.id = FbId::ReadAxisError,
                           .network = NetworkCheck::Never,
                           .ends_with_enable = true,
                           .watches_axis = true};

ErrorCode take_text_inputs(Instance& fb, McObj& axis) {
  std::string_view name = text_of(fb.DataObjectName);
  fb.TextMode = fb.DataAddress != nullptr;
  if (!fb.TextMode) {
    if (!name.empty()) return ErrorCode::DataAddressInvalid;
    return fb.DataLength != 0 ? ErrorCode::InvalidInput : ErrorCode::None;
  }
  if (fb.DataLength == 0) return ErrorCode::InvalidInput;
  if (name.empty()) name = text_of(axis.text_set);
  if (name.empty()) return ErrorCode::NoDataObjectName;

  TextRequest& request = axis.app->message.text;
  set_text(fb.DataObjectNameValue, name);
  set_text(request.text_set, name);
  request.buffer_length = fb.DataLength;
  return ErrorCode::None;
}

Step await_record(Instance& fb, McObj& axis) {
  MessageBlock& messages = axis.app->message;
  fb.AckRequest &= fb.Acknowledge;
  fb.AxisErrorCount = messages.count();
  fb.AxisErrorID = messages.current.number;
  fb.Valid = fb.AxisErrorCount == 0;
  if (fb.AxisErrorCount == 0) return stay();
  if (!fb.TextMode) return go_to(State::Showing);
  messages.text.buffer = fb.DataAddress;
  return send_action(axis, actions::error_text, kind.id) ? next_call(State::AwaitText) : retry();
}

Step show(Instance& fb, McObj& axis) {
  const State next = fb.TextMode ? State::ClearText : State::AwaitRecord;
  fb.AxisErrorCount = axis.app->message.count();
  if (fb.AxisErrorCount == 0) return go_to(next);
  fb.Valid = !fb.AckRequest;
  if (!fb.AckRequest) return stay();
  if (!send_action(axis, actions::acknowledge, kind.id)) return retry();
  fb.AckRequest = false;
  return next_call(next);
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle:
      return fail_on(take_text_inputs(fb, axis)).value_or(go_to(State::AwaitRecord).traced());
    case State::AwaitRecord: return await_record(fb, axis);
    case State::AwaitText:
      return await_text(axis.app->message.text).value_or(go_to(State::Showing));
    case State::Showing: return show(fb, axis);
    case State::ClearText:
      clear_text(fb.DataAddress, fb.DataLength);
      return go_to(State::AwaitRecord);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_ReadAxisError(MC_ReadAxisError_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->AckRequest |= fb->Acknowledge && !fb->LastAcknowledge;
  fb->LastAcknowledge = fb->Acknowledge;
  run_block(*fb, kind, pass);
  if (fb->Busy) return;
  fb->AxisErrorID = kvx10::ErrorCode::None;
  fb->AxisErrorCount = 0;
}
