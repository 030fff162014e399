/*
 * Finds the row for an action in a table and runs its handler if the object is of the kind that
 * the row is meant for; other objects get the row's for_others verdict. An ActionCall also works
 * out which task class serves it and which axis structure it concerns.
 */
#include "core/actions/action_call.hpp"

#include <algorithm>

namespace kvx10::nc {
namespace {

bool is_among(const NcObj& object, For objects) {
  switch (objects) {
    case For::Axes: return object.is_axis();
    case For::RealAxis: return object.is_real_axis();
    case For::NetworkTrace: return object.type == NcObjectType::NetworkTrace;
    default: return true;
  }
}

}  // namespace

std::uint8_t ActionCall::serving_task_class() const {
  const NcList& list = object.list();
  // A higher number is a slower class: with the NC in class 1 this is 2.
  const std::uint8_t slower_than_nc_class = list.task_class + 1;
  if (origin.has(Origin::OutsideTaskClasses)) return slower_than_nc_class;
  if (origin.has(Origin::InNcTaskClass)) return list.task_class;

  const platform::ProgramId program = list.functions.TcGetCurrentProgramId();
  if (program == platform::ProgramId::None) {
    return list.hook_running ? list.task_class : slower_than_nc_class;
  }
  // Only a faster class can have interrupted the library's hook.
  const std::uint8_t task_class = list.functions.cypGetTcNo(program);
  // With the hook in class 2, a caller in class 1 gives 1, while one in class 3 gives 2.
  return list.hook_running ? std::min(task_class, list.task_class) : task_class;
}

KVX10AXIS_typ& ActionCall::subject_structure() const {
  KVX10AXIS_typ& axis = object.axis();
  KVX10AXIS_typ* owner = origin.has(Origin::CncSetup) ? axis.setup_owner.get() : nullptr;
  return owner != nullptr ? *owner : axis;
}

Verdict ActionRow::serve(const ActionCall& call) const {
  return is_among(call.object, objects) ? handler(call) : for_others;
}

const ActionRow* find_row(ActionTable table, NcAction action) {
  const auto row = std::find_if(table.begin(), table.end(),
                                [action](const ActionRow& each) { return each.action == action; });
  return row != table.end() ? &*row : nullptr;
}

Verdict serve(ActionTable table, NcAction key, const ActionCall& call) {
  if (const ActionRow* row = find_row(table, key)) return row->serve(call);
  // Tells a known subject with an unknown action from a subject that no row has.
  const bool knows_subject = std::any_of(table.begin(), table.end(), [key](const ActionRow& row) {
    return row.action.subject == key.subject;
  });
  return knows_subject ? NcStatus::InvalidAction : NcStatus::InvalidSubject;
}

}  // namespace kvx10::nc
