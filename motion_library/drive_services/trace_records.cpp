/*
 * Finds the trace records through the library's list and runs the steps of a trace command on
 * them. The pointers are fetched anew at each lookup, and a missing list or record gives null or
 * an empty TraceRecord. A save takes the record's lock, writes the target into the shared storage
 * and sends the NC action. The lock then stays with the caller's key until GetTraceDatObjStatus
 * sees the end, so a caller has to keep polling after a successful send.
 */
#include "drive_services/trace_records.hpp"

#include <algorithm>

namespace kvx10::mc {
namespace {

/// Copies a name into a field of the record, whose terminator may lie in the field behind it.
void copy_name(std::span<char> field, std::string_view name) {
  // A longer name is cut, and one that fills the field gets no terminator: in a field of 4,
  // "abcdef" becomes "abcd", while "ab" is followed by two zeros that also wipe an earlier name.
  const std::size_t length = std::min(field.size(), name.size());
  std::fill(std::copy_n(name.begin(), length, field.begin()), field.end(), '\0');
}

}  // namespace

ParTraceGlobal* parameter_trace_record() {
  const McList* list = the_library.p_mc_list;
  return list != nullptr ? list->parameter_trace : nullptr;
}

NetTraceGlobal* network_trace_record() {
  const McList* list = the_library.p_mc_list;
  return list != nullptr ? list->network_trace : nullptr;
}

TraceRecord GetTracePointers(FbId fb) {
  McList* list = the_library.p_mc_list;
  if (list == nullptr) return {};
  if (fb == FbId::NetTrace) {
    NetTraceGlobal* record = list->network_trace;
    if (record == nullptr) return {};
    return {record->header.nc_object.get(), &record->storage, &record->message,
            &list->network_trace_lock};
  }
  // The configuration block shares the parameter trace's record and its lock, so the two exclude
  // each other while one holds it.
  if (fb == FbId::ParTrace || fb == FbId::ParTraceConfig) {
    ParTraceGlobal* record = list->parameter_trace;
    if (record == nullptr) return {};
    return {record->header.nc_object.get(), &record->storage, &record->message,
            &list->parameter_trace_lock};
  }
  return {};
}

bool AckTraceErrors(const TraceRecord& record) {
  // The action's own result is dropped because the message count decides: while it is not 0, the
  // caller stays in its state and acknowledges again in a later call.
  static_cast<void>(McNcaction(record.object, actions::acknowledge, FbId::None));
  return record.message->count() == 0;
}

DatObjOutcome GetTraceDatObjStatus(const TraceRecord& record, std::uint8_t& key, AxisError& error) {
  const TraceStorage& storage = *record.storage;
  // Done is looked at before the error, and only the value 1 counts for either flag. While neither
  // is 1 the lock stays held.
  if (storage.DatObjDone == 1) {
    unlockTrcObj(*record.lock, key);
    return DatObjOutcome::Done;
  }
  if (storage.DatObjError != 1) return DatObjOutcome::Pending;
  // The NC manager shows the error only once the record that explains it is in the trace
  // object; a record that another block has acknowledged meanwhile is gone.
  error = record.message->count() != 0 ? error_record_of(record.message->current) : AxisError{};
  // The error has been copied out by now; once the lock is free, another block may use the record.
  unlockTrcObj(*record.lock, key);
  return DatObjOutcome::Failed;
}

void name_target(TraceStorage& storage, const DatObj& target) {
  copy_name(storage.DatObjName, text_of(target.Name));
  copy_name(storage.DatObjDevice, text_of(target.Device));
  storage.type = target.Type;
  storage.format = target.Format;
}

NcStatus SaveTrace(const TraceRecord& record, const DatObj& target, NcAction save, FbId fb,
                   std::uint8_t& key) {
  // The lock comes before the names, since writing them first could overwrite the target of a
  // block whose command is still running. When it is taken, nothing has been changed.
  if (!lockTrcObj(*record.lock, key)) return NcStatus::Busy;
  name_target(*record.storage, target);
  const NcStatus sent = McNcaction(record.object, save, fb);
  // Only a failed send gives the lock back here; after Ok the command is still using the record.
  if (sent != NcStatus::Ok) unlockTrcObj(*record.lock, key);
  return sent;
}

Step step_after_send(NcStatus sent, StateNumber wait) {
  if (sent == NcStatus::Ok) return next_call(wait);
  // Busy, from a taken lock or from the NC action itself, leads to another try; any other refusal
  // ends the block.
  return sent == NcStatus::Busy ? retry() : fail(ErrorCode::InvalidInput);
}

Step step_of(DatObjOutcome outcome) {
  switch (outcome) {
    case DatObjOutcome::Done: return done();
    case DatObjOutcome::Failed: return fail(ErrorCode::SeeErrorRecord);
    case DatObjOutcome::Pending: break;
  }
  return stay();
}

AxisError error_record_of(const ErrorRecord& record) {
  return {record.par_id, record.number, record.info, GetErrorType(record)};
}

}  // namespace kvx10::mc
