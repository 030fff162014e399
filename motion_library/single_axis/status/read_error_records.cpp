// MC_QX_ReadAxisError. Its records may be those of the whole network, which is no axis, so it looks
// after its `Axis` input itself.

#include <kvx10/mc/axis_error.hpp>
#include <kvx10/traces.hpp>

#include "frame/block.hpp"
#include "frame/transfer/error_text.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_ReadAxisError_typ;

// The number is kept in the instance's State between calls, and pass turns it back into this type.
enum class State : std::uint16_t {
  Idle = 0,
  AwaitRecord = 10,
  AwaitText = 20,
  Showing = 30,
  ClearText = 50,
};

constexpr BlockKind<OwnLatch<"RecordAvailableLatch">> kind{.id = FbId::QxReadAxisError,
                                                           .network = NetworkCheck::Never};

/// Whose records are read.
struct Source {
  NcObj* object = nullptr;
  MessageBlock* messages = nullptr;
};

// A stored axis comes first, then the marker for the whole network. When neither gives records,
// messages stays null, which pass reports as AxisInitFailed.
Source source_of(const Instance& fb) {
  if (const McObj* axis = stored_axis(fb)) return {axis->nc_object, &axis->app->message};
  if (fb.StoredAxis != whole_network) return {};
  // This has to come before network_trace is dereferenced below.
  if (!IsGlobalPointerAvailable(the_library, GlobalObject::NetworkTrace)) return {};
  NetTraceGlobal& network = *the_library.p_mc_list->network_trace;
  return {network.header.nc_object.get(), &network.message};
}

bool with_text(const Instance& fb) {
  return is_one_of(fb.ModeValue, ReadErrorMode::Text, ReadErrorMode::TextAcknowledgeAll);
}

// This relies on the order of the modes. start refuses anything above TextAcknowledgeAll, so the
// open upper end lets no unknown mode run.
bool acknowledges_all(const Instance& fb) {
  return fb.ModeValue >= ReadErrorMode::NoTextAcknowledgeAll;
}

void clear_buffer(const Instance& fb) {
  clear_text(fb.ConfigurationValue.DataAddress, fb.ConfigurationValue.DataLength);
}

void show_counts(Instance& fb, const MessageBlock& messages) {
  fb.FunctionBlockErrorCount = messages.fb_message_count;
  fb.AxisErrorCount = messages.error_count;
  fb.AxisWarningCount = messages.warning_count;
}

// Ok moves on to the given state, Busy leaves the state as it is so that the same action is sent
// again, and any other answer ends in InvalidInput.
Step send(const Source& source, NcAction action, State next) {
  switch (McNcaction(source.object, action, kind.id)) {
    case NcStatus::Ok: return next_call(next);
    case NcStatus::Busy: return retry();
    default: return fail(ErrorCode::InvalidInput);
  }
}

// All checks come before the first write, so a refused configuration changes neither the stored
// copy nor the text request of the message block.
ErrorCode take_configuration(Instance& fb, TextRequest& request) {
  constexpr unsigned all_formats = text_format::terminate_lines | text_format::break_at_blanks;
  const ErrorTextConfiguration& given = fb.Configuration;
  if (given.DataAddress == nullptr) return ErrorCode::DataAddressInvalid;
  if (given.DataLength == 0) return ErrorCode::DataLengthTooLow;
  if (given.LineLength == 0 || given.Format > all_formats) return ErrorCode::InvalidInput;

  fb.ConfigurationValue = given;
  request.format = given.Format;
  request.columns = given.LineLength;
  request.buffer_length = given.DataLength;
  request.buffer = given.DataAddress;
  set_text(request.text_set, text_of(given.DataObjectName));
  return ErrorCode::None;
}

Step start(Instance& fb, const Source& source) {
  fb.Messages = source.messages;
  // with_text reads this copy further down, so it is taken first. A later change of the Mode input
  // has no effect on the running block.
  fb.ModeValue = fb.Mode;
  fb.AutoAcknowledge = false;
  if (fb.Mode > ReadErrorMode::TextAcknowledgeAll) return fail(ErrorCode::InvalidInput);
  const ErrorCode error =
      with_text(fb) ? take_configuration(fb, source.messages->text) : ErrorCode::None;
  return fail_on(error).value_or(go_to(State::AwaitRecord).traced());
}

Step await_record(Instance& fb, const Source& source) {
  MessageBlock& messages = *source.messages;
  // The record is copied once, so that the fields shown and the type from GetErrorType belong to
  // the same record.
  const ErrorRecord record = messages.current;
  fb.AxisErrorValue = {record.par_id, record.number, record.info, GetErrorType(record)};
  show_counts(fb, messages);
  fb.ValidLatch = true;
  // With no record left the counts stay valid at zero. Dropping AutoAcknowledge makes the next
  // record that comes wait for Acknowledge again, even in the modes that acknowledge all.
  if (messages.count() == 0) {
    fb.AutoAcknowledge = false;
    return stay();
  }
  // Without text the record can be shown at once. With text it is held back until
  // await_record_text finds the text finished.
  fb.RecordAvailableLatch = !with_text(fb);
  if (!with_text(fb)) return next_call(State::Showing);

  messages.text.buffer = fb.ConfigurationValue.DataAddress = fb.Configuration.DataAddress;
  fb.ValidLatch = false;
  return send(source, actions::error_text, State::AwaitText);
}

Step await_record_text(Instance& fb, const Source& source) {
  if (const auto obstacle = await_text(source.messages->text)) return *obstacle;
  fb.ValidLatch = fb.RecordAvailableLatch = true;
  return next_call(State::Showing);
}

Step show(Instance& fb, const Source& source) {
  // In the text modes the buffer is emptied before the next record, so that an old text does not
  // stand beside a new one.
  const State next = with_text(fb) ? State::ClearText : State::AwaitRecord;
  show_counts(fb, *source.messages);
  // The records can also have gone without an acknowledgement from here, so the count is looked at
  // before Acknowledge.
  if (source.messages->count() == 0) {
    fb.RecordAvailableLatch = false;
    return go_to(next);
  }
  // One Acknowledge covers one record: if it is held, AckDone is true at the next record and the
  // block stays here until the input has fallen and risen again.
  if (!fb.AutoAcknowledge && (!fb.Acknowledge || fb.AckDone)) return stay();

  // In the modes that acknowledge all, the first acknowledgement sets this, and the following
  // records go without the input.
  fb.AutoAcknowledge = acknowledges_all(fb);
  fb.ValidLatch = fb.RecordAvailableLatch = false;
  const Step step = send(source, actions::acknowledge, next);
  // A step that still waits leaves AckDone false, so the same Acknowledge counts again at the next
  // call.
  fb.AckDone = !step.is_waiting();
  return step;
}

// The marker for the whole network is no axis object, so it bypasses accept_axis and is stored
// directly for source_of to recognise.
Obstacle accept_source(Instance& fb) {
  if (fb.Axis != whole_network) return accept_axis(fb);
  fb.StoredAxis = whole_network;
  return std::nullopt;
}

Step pass(Instance& fb) {
  const State state{fb.State};
  if (!fb.Enable) return idle();
  if (const auto obstacle = state == State::Idle ? accept_source(fb) : std::nullopt) {
    return *obstacle;
  }
  if (fb.Axis != whole_network && axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  // The source is looked up anew in each call, after the axis has been accepted and compared.
  const Source source = source_of(fb);
  if (source.messages == nullptr) return fail(ErrorCode::AxisInitFailed);
  switch (state) {
    case State::Idle: return start(fb, source);
    case State::AwaitRecord: return await_record(fb, source);
    case State::AwaitText: return await_record_text(fb, source);
    case State::Showing: return show(fb, source);
    case State::ClearText: clear_buffer(fb); return next_call(State::AwaitRecord);
    default: return idle();
  }
}

void run(Instance& fb) {
  // This comes before run_block, so that show sees a fallen Acknowledge in the same call.
  fb.AckDone &= fb.Acknowledge;
  run_block(fb, kind, pass);
  if (!fb.Enable) {
    clear_buffer(fb);
    fb.ConfigurationValue = {};
  }
  // run_block has settled Busy by now. A block that has ended or failed shows zero counts and an
  // empty record.
  if (!fb.Busy) {
    show_counts(fb, {});
    fb.AxisErrorValue = {};
    fb.RecordAvailableLatch = false;
  }
  fb.AxisError = fb.AxisErrorValue;
  fb.ErrorRecordAvailable = fb.RecordAvailableLatch;
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_ReadAxisError(MC_QX_ReadAxisError_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run(*fb);
}
