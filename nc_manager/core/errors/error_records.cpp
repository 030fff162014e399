#include "core/errors/error_records.hpp"

#include <utility>

#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

std::uint8_t& counter_for(MessageBlock& message, ErrorCode number) {
  if (is_function_block_message(number)) return message.fb_message_count;
  return is_warning(number) ? message.warning_count : message.error_count;
}

bool shows_record(const MessageBlock& message) {
  return message.error_count != 0 || message.warning_count != 0 || message.fb_message_count != 0;
}

/// The library must learn that the drive has switched one of its send channels off.
void write_ma_cyclic_send_err_stop_mc_ncmod_channel(NcObj& object, const ErrorRecord& record) {
  auto& released = object.mod().cyclic_data[object.channel].send_channel_released;
  const std::uint32_t index = record.info - 1;
  if (record.number != ErrorCode::CouplingMasterDeactivated || index >= released.size()) return;
  released[index] = true;
  // Only after the mark: the library clears this first, and then takes every mark it finds.
  if (NcObj* axis = object.drive_channel().axis) axis->send_channel_released = true;
}

ErrorFifoEntry stamped(const NcList& list, const ErrorRecord& record) {
  platform::ClockTime now;
  if (list.functions.siosClockGetTime) list.functions.siosClockGetTime(now);
  return {record, now.seconds, now.nanoseconds};
}

void enter(NcObj& object, const ErrorRecord& record) {
  write_ma_cyclic_send_err_stop_mc_ncmod_channel(object, record);
  if (object.message == nullptr) return;

  const CriticalSection section{object.list().locks.variables};
  MessageBlock& message = *object.message;
  NcFifo<ErrorFifoEntry, ErrorFifo::length>& entries = object.errors.entries;
  if (!entries.push(stamped(object.list(), record))) {
    object.errors.overflowed = true;
    return;
  }
  // A record that is shown at once is only kept for the history.
  if (!shows_record(message)) {
    message.current = record;
    entries.pop();
  }
  ++counter_for(message, record.number);
}

}  // namespace

void write_err_rec(NcObj& object, const ErrorRecord& record) {
  write_ncman_err_net_trace(object.mod(), record, object.type, object.channel);
  enter(object, record);
}

void write_err_rec_all(NcMod& mod, const ErrorRecord& record, bool trace) {
  for (NcObj& axis : mod.axes()) {
    if (axis.deployed) enter(axis, record);
  }
  if (trace) write_ncman_err_net_trace(mod, record, NcObjectType::None, 0);
}

void write_err_rec_into_NcObjects_and_NetTrace(NcMod& mod, const ErrorRecord& record,
                                               NcObj* object) {
  if (object != nullptr) {
    write_err_rec(*object, record);
  } else {
    write_err_rec_all(mod, record);
  }
}

void write_and_clear_err_rec(NcObj& object, ErrorRecord& record) {
  const ErrorRecord taken = std::exchange(record, {});
  if (!taken.empty()) write_err_rec(object, taken);
}

void write_and_clear_ncobj_cmd_err_rec(NcMod& mod, NcObj& object) {
  write_and_clear_err_rec(object, mod.channels[object.channel].error);
}

void write_err_rec_cmd(NcMod& mod, NcObj& object, ErrorCode number, ParId par_id) {
  mod.channels[object.channel].error = error_of(number, 0, par_id);
  write_and_clear_ncobj_cmd_err_rec(mod, object);
}

void acknowledge_err_rec(NcObj& object) {
  const CriticalSection section{object.list().locks.variables};
  if (object.message == nullptr || !shows_record(*object.message)) return;

  MessageBlock& message = *object.message;
  std::uint8_t& counter = counter_for(message, message.current.number);
  if (counter != 0) --counter;

  if (std::exchange(object.errors.overflowed, false)) {
    message.current = error_of(ErrorCode::ErrorFifoOverflow);
    ++message.error_count;
  } else if (!object.errors.entries.empty()) {
    message.current = object.errors.entries.front().record;
    object.errors.entries.pop();
  } else {
    message.current = {};
    message.error_count = message.warning_count = message.fb_message_count = 0;
  }
}

NcStatus EnterErrorRecord(kvx10::NcList*, const void* handle, const ErrorRecord* record) {
  NcObj* object = nullptr;
  if (const NcStatus status = object_of(handle, object); status != NcStatus::Ok) return status;
  if (object->message == nullptr) return NcStatus::InvalidObjectType;
  if (record == nullptr) return NcStatus::NullRecord;
  if (record->empty()) return NcStatus::InvalidRecord;
  write_err_rec(*object, *record);
  return NcStatus::Ok;
}

}  // namespace kvx10::nc
