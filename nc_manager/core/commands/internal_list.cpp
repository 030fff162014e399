#include "core/commands/internal_list.hpp"

#include <cstring>

#include "core/commands/request.hpp"

namespace kvx10::nc {
namespace {

/// A list that prepares a movement or a setup is given up for the stop of that.
bool give_up_for_stop(MovementMarks& marks) {
  if (marks.start_requested && marks.stop_requested) {
    marks.start_requested = false;
    return true;
  }
  if (marks.setup_starting && (marks.stop_requested || marks.setup_stop_requested)) {
    marks.setup_starting = false;
    return true;
  }
  return false;
}

Progress fail(InternalParList& list) {
  list.success = false;
  return Progress::Ended;
}

Answer exchange_entry(NcObj& object, RequestKind kind, const InternalParList::Entry& entry) {
  const Answer answer = exchange(object, object.command, {kind, entry.par_id, entry.value});
  if (answer == Answer::Confirmed && kind == RequestKind::Read) {
    std::memcpy(entry.destination, answer_data(object).data(), entry.length);
  }
  return answer;
}

Progress run(NcObj& object, RequestKind kind, OnRefusal on_refusal) {
  Channel& channel = object.drive_channel();
  InternalParList& list = channel.list;
  for (; list.index < list.count; ++list.index) {
    if (!object.command.waiting && yield_to_high_priority(channel)) {
      return give_up_for_stop(object.cycle().marks) ? fail(list) : Progress::Busy;
    }
    const Answer answer = exchange_entry(object, kind, list.entries[list.index]);
    if (answer == Answer::Waiting) return Progress::Busy;
    if (answer == Answer::Confirmed) continue;
    if (answer == Answer::Lost || on_refusal == OnRefusal::Stop) return fail(list);
    if (answer == Answer::Refused) list.success = false;
  }
  return Progress::Ended;
}

}  // namespace

Progress par_init_execute(NcObj& object, OnRefusal on_refusal) {
  return run(object, RequestKind::Write, on_refusal);
}

Progress par_read_execute(NcObj& object) { return run(object, RequestKind::Read, OnRefusal::Stop); }

}  // namespace kvx10::nc
