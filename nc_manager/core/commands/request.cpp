/*
 * Carries a request to the drive, or a piece of idle-task work, through its steps over several
 * cycles. The command's waiting flag says whether a request is out, so exchange sends on one call
 * and looks for the answer on the following ones. Errors are entered into the object before the
 * outcome is returned.
 */
#include "core/commands/request.hpp"

#include "core/channels/cyclic.hpp"
#include "core/commands/hand_over.hpp"
#include "core/errors/error_records.hpp"

namespace kvx10::nc {
namespace {

Answer classify(const ErrorRecord& error, const CyclicChannel& cyclic) {
  if (error.empty()) return Answer::Confirmed;
  // An error without any response is no verdict of the drive, so its number is not graded as
  // warning or refusal.
  if (cyclic.last_response == ParId::None) return Answer::Lost;
  return is_warning(error.number) ? Answer::Warned : Answer::Refused;
}

Answer send(NcObj& object, Command& command, const Request& request) {
  ErrorRecord error;
  command.waiting = cyc_par_requ(
      object.mod(), error,
      {request.kind, request.par_id, request.data, object.addressee(), request.silent});
  if (command.waiting) return Answer::Waiting;
  write_err_rec(object, error);
  return Answer::Lost;
}

Answer receive(NcObj& object, Command& command) {
  ErrorRecord error;
  if (cyc_par_resp(object.mod(), error, object.channel) == Progress::Busy) return Answer::Waiting;
  // Cleared for good and bad answers alike, so that the next exchange sends a new request.
  command.waiting = false;
  if (!error.empty()) write_err_rec(object, error);
  return classify(error, object.drive_channel().cyclic);
}

}  // namespace

Answer exchange(NcObj& object, Command& command, const Request& request) {
  return command.waiting ? receive(object, command) : send(object, command, request);
}

Answer run_in_idle_task(NcObj& object, const NcMessage& message) {
  const bool is_through = idle_task_is_through(object.command, object.idle_error, [&] {
    return post_for_command(object.list(), message, ErrorCode::IdleCommandFailed);
  });
  if (!is_through) {
    // The idle task may be busy for minutes, and a stop must not wait for it.
    object.drive_channel().pass_active = false;
    return Answer::Waiting;
  }

  object.command.idle_work = IdleWork::NotPosted;
  // Read before the record is cleared below, or a failure would pass as Confirmed.
  const bool failed = !object.idle_error.empty();
  write_and_clear_err_rec(object, object.idle_error);
  return failed ? Answer::Refused : Answer::Confirmed;
}

}  // namespace kvx10::nc
