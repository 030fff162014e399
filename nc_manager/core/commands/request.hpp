/// The steps that commands are made of: a request to the drive and its answer, and work for the
/// idle task. Each is called once per cycle with the same arguments until it is through.
#pragma once

#include <cstdint>

#include <kvx10/bytes.hpp>
#include <kvx10/par_id.hpp>

#include "core/idle/messages.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {

/// With the last three an error record has been entered into the object.
enum class Answer : std::uint8_t {
  Waiting,
  Confirmed,
  Warned,   ///< The drive has answered with a warning.
  Refused,  ///< The drive has answered with an error.
  Lost,     ///< The request could not be sent, or was not answered in time.
};

constexpr Progress progress_of(Answer answer) {
  return answer == Answer::Waiting ? Progress::Busy : Progress::Ended;
}

struct Request {
  RequestKind kind = RequestKind::Read;
  ParId par_id{};
  Bytes data;
  bool silent = false;
};

/// `command` is one of the object's two.
[[nodiscard]] Answer exchange(NcObj& object, Command& command, const Request& request);

/// For the object's normal command.
template <class T>
[[nodiscard]] Answer write_parameter(NcObj& object, ParId par_id, const T& value) {
  return exchange(object, object.command, {RequestKind::Write, par_id, bytes_of(value)});
}

[[nodiscard]] inline Answer read_parameter(NcObj& object, ParId par_id) {
  return exchange(object, object.command, {RequestKind::Read, par_id});
}

/// The data of the answer that has just been confirmed.
inline const ParValue& answer_data(const NcObj& object) {
  return object.drive_channel().from_drive.response.data;
}

/// A parameter that the axis and the virtual axis each have one of.
struct TwinParId {
  ParId of_axis;
  ParId of_virtual_axis;

  ParId of(const NcObj& object) const { return object.is_real_axis() ? of_axis : of_virtual_axis; }
};

/// Between two requests of a long command. If it returns true, the command must answer "busy"
/// without sending, and is called again when the high-priority commands are through.
[[nodiscard]] inline bool yield_to_high_priority(Channel& channel) {
  if (channel.high_priority.count == 0) return false;
  channel.pass_active = false;
  return true;
}

/// Has the idle task do something for the object's normal command. `Answer::Refused` is a failure.
[[nodiscard]] Answer run_in_idle_task(NcObj& object, const NcMessage& message);

}  // namespace kvx10::nc
