/// Hands a command's work to the idle task, and notices its end.
#pragma once

#include "core/idle/messages.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {

/// The error with which a command ends when its message finds no room; else an empty record.
[[nodiscard]] inline ErrorRecord post_for_command(
    const NcList& list, const NcMessage& message,
    ErrorCode failure = ErrorCode::IdleMessageFailed) {
  const platform::Status status = post(list, message);
  return status == platform::status::ok ? ErrorRecord{} : error_of(failure, status);
}

/// Calls `hand_over` once, and returns whether the command is ready to be collected.
template <class HandOver>
[[nodiscard]] bool idle_task_is_through(Command& command, ErrorRecord& error, HandOver hand_over) {
  if (command.idle_work == IdleWork::NotPosted) {
    command.idle_work = IdleWork::Posted;
    if (const ErrorRecord refusal = hand_over(); !refusal.empty()) {
      error = refusal;
      command.idle_work = IdleWork::Ended;
    }
  }
  return command.idle_work == IdleWork::Ended;
}

}  // namespace kvx10::nc
