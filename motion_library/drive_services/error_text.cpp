// MC_QX_GetErrorText. The library has one request for texts, which the NC manager's idle task
// answers; its lock serialises the instances from the request to the reading of its status.

#include "frame/transfer/error_text.hpp"

#include <kvx10/mc/drive_diagnosis.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_GetErrorText_typ;

enum class State : std::uint8_t { Idle = 0, Send = 10, AwaitText = 20, Finished = 30 };

constexpr BlockKind<MessageLock> kind{
    .id = FbId::GetErrorText, .finished = State::Finished, .network = NetworkCheck::Never};

/// Null while the library is not bound to an NC manager that makes texts.
McList* text_maker() {
  McList* list = the_library.p_nc_list != nullptr ? the_library.p_mc_list : nullptr;
  return list != nullptr && list->message.text_entry != nullptr ? list : nullptr;
}

/// Nothing is stored that a refused request would later clear.
Step start(Instance& fb) {
  fb.DataAddressValue = nullptr;
  fb.DataLengthValue = 0;
  if (text_maker() == nullptr) return fail(ErrorCode::AxisInitFailed);
  if (!fb.DataAddress) return fail(ErrorCode::DataAddressInvalid);
  fb.DataAddressValue = fb.DataAddress;
  if (fb.DataLength == 0) return fail(ErrorCode::DataLengthTooLow);
  fb.DataLengthValue = fb.DataLength;
  const std::string_view name = text_of(fb.ErrorTextModuleName);
  if (name.empty()) return fail(ErrorCode::NoDataObjectName);
  set_text(fb.ErrorTextModuleNameValue, name);
  fb.ErrorRecordValue = {fb.ErrorRecord.ParID, fb.ErrorRecord.Number, fb.ErrorRecord.Info};
  fb.FormatValue = fb.Format;
  fb.ColumnsValue = fb.Columns;
  return go_to(State::Send);
}

/// The NC manager goes on using the addresses of the buffer and of the record in the instance.
Step send(Instance& fb) {
  if (is_new_edge(fb)) return restart();
  McList& list = *text_maker();
  if (!lockMcObjMsgRecord(list, fb.MessageKey)) return retry();
  MessageBlock& message = list.message.request;
  message.text.format = fb.FormatValue;
  message.text.columns = fb.ColumnsValue;
  message.text.buffer = fb.DataAddressValue;
  message.text.record = &fb.ErrorRecordValue;
  message.text.buffer_length = fb.DataLengthValue;
  set_text(message.text.text_set, text_of(fb.ErrorTextModuleNameValue));
  list.message.text_entry(list.nc_list, &message, TextMode::InIdleTask);
  return next_call(State::AwaitText);
}

Step await_the_text(const Instance&) {
  return await_text(text_maker()->message.request.text).value_or(done().traced());
}

Step pass(Instance& fb) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Send: return send(fb);
    case State::AwaitText: return await_the_text(fb);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_GetErrorText(MC_QX_GetErrorText_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  const bool had_ended = is_in(*fb, State::Finished) || is_in(*fb, CommonState::Failed);
  run_block(*fb, kind, pass);
  // The text goes with the result.
  if (had_ended && !fb->Execute) clear_text(fb->DataAddressValue, fb->DataLengthValue);
}
