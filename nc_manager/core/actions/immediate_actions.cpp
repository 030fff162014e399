/*
 * Answers actions that need no command, without touching the command's busy byte.
 * serve_immediate_action picks a table by subject; an empty result sends the dispatcher on to the
 * command path. Slow work, such as creating a data module, is posted to the idle task.
 */
#include "core/actions/immediate_actions.hpp"

#include "core/actions/network_actions.hpp"
#include "core/actions/trace_actions.hpp"
#include "core/errors/error_records.hpp"
#include "core/errors/message_text.hpp"
#include "core/idle/messages.hpp"
#include "core/parameters/par_data.hpp"

namespace kvx10::nc {
namespace {

Verdict acknowledge(const ActionCall& call) {
  acknowledge_err_rec(call.object);
  return NcStatus::Ok;
}

Verdict request_text(const ActionCall& call) {
  NcObj& object = call.object;
  const TextRequest& text = object.message->text;
  if (text.lines == 0 && text.status == TextStatus::Done) return NcStatus::Busy;
  post_text_request(object.list(), *object.message, &object.text_request);
  return NcStatus::Ok;
}

Verdict switch_error_reading(const ActionCall& call) {
  call.object.extension().reads_errors = call.action.action == Action::AutomaticReadOn;
  return NcStatus::Ok;
}

constexpr ActionRow message_actions[] = {
    {actions::acknowledge, acknowledge},
    {actions::error_text, request_text},
    {{Subject::Message, Action::AutomaticReadOn},
     switch_error_reading,
     For::Axes,
     NcStatus::InvalidAction},
    {{Subject::Message, Action::AutomaticReadOff},
     switch_error_reading,
     For::Axes,
     NcStatus::InvalidAction},
};

Verdict acknowledge_restart(const ActionCall& call) {
  NetworkStatus& network = call.object.axis().network;
  // Before the network is initialised there is no restart to acknowledge. The caller gets both a
  // status and an error record.
  if (!network.initialised) {
    write_err_rec(call.object, error_of(ErrorCode::RestartAcknowledgeNotAllowed));
    return NcStatus::Refused;
  }
  // The mark of the axis and that of its drive are cleared together.
  network.system_started = call.object.mod().net.startup.operating_system_started = false;
  return NcStatus::Ok;
}

Verdict describe_par_id(const ActionCall& call) {
  ServiceBlock& service = call.object.axis().service;
  // Works directly on the axis's service block: the type replaces the answer, and nothing is read
  // from the drive.
  const ParInfo info = info_par_dat(service.par_id);
  service.answer = ParId{info.type};
  service.answer_length = info.length;
  return NcStatus::Ok;
}

Verdict save_data_object(const ActionCall& call) {
  auto* request = call.object.axis().service.data.as<DataModuleRequest>();
  if (request == nullptr) return NcStatus::NullRecord;
  return request_data_module(call.object.list(), *request, &call.object);
}

// Only axes have the service block that the last two need.
constexpr ActionRow other_actions[] = {
    {actions::acknowledge_restart, acknowledge_restart, For::Axes},
    {actions::par_id_info, describe_par_id, For::Axes, NcStatus::InvalidObjectType},
    {actions::save_data_object, save_data_object, For::Axes, NcStatus::InvalidObjectType},
};

}  // namespace

// Only the status of a verdict survives here. A handler in these tables must not return a command
// state, as it would be dropped and the caller told Ok.
std::optional<NcStatus> serve_immediate_action(const ActionCall& call) {
  switch (call.action.subject) {
    case Subject::Network: return serve_network_action(call).status();
    case Subject::NetworkTrace: return serve_network_trace_action(call).status();
    case Subject::Message:
      // Shares its subject with the messages but needs a command, so it must leave before the
      // table answers for it.
      if (call.action == actions::command_error) return std::nullopt;
      return serve(message_actions, call.action, call).status();
    default:
      // Uses find_row and not serve, because a missing row is normal here and must not become a
      // refusal.
      if (const ActionRow* row = find_row(other_actions, call.action)) {
        return row->serve(call).status();
      }
      return std::nullopt;
  }
}

NcStatus request_data_module(NcList& list, DataModuleRequest& request, NcObj* object) {
  // Cleared before the post, since the idle task may write the outcome at any time afterwards. The
  // message holds only the address, so the request has to stay in place until then.
  request.data_object_id = 0;
  request.done = request.error = false;
  request.error_record = {};
  return NcStatus{post(list, idle::CreateDataModule{&request, object})};
}

}  // namespace kvx10::nc
