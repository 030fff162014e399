// The link task looks for the objects whose command area a tool has written, and hands each to the
// idle task; the NC task then switches the structures of those taken over or given back.

#include "core/idle/messages.hpp"
#include "services/services.hpp"
#include "services/test_link/objects.hpp"
#include "services/test_link/test_link.hpp"

namespace kvx10::nc {
namespace {

/// Both words are plain fields, so both are read, with one test.
bool is_due(const NcLinkArea* area) {
  return area != nullptr && (area->LinkCommand | area->ActionRequest) != 0;
}

/// The first entry from `begin` on, short of `end`, whose area a tool has written; else `end`.
std::size_t find_due(std::span<NcLinkArea* const> areas, std::size_t begin, std::size_t end) {
  while (begin < end && !is_due(areas[begin])) ++begin;
  return begin;
}

/// The next due object in cyclic order, beginning where the last poll ended.
NcObj* next_due(NcList& list) {
  NcLink& link = list.test_link;
  const std::size_t count = link.areas.size();
  std::size_t index = find_due(link.areas, link.next, count);
  if (index == count) {
    index = find_due(link.areas, 0, link.next);
    if (index == link.next) return nullptr;
  }
  link.next = (index + 1) % count;
  return &linked_object(list, index);
}

void post_command(NcList& list) {
  NcLink& link = list.test_link;
  link.command_posted = true;
  if (const platform::Status status = post(list, idle::LinkCommand{})) {
    link.header->error = NcStatus::LinkMessageRefused;
    link.header->fifo_status = static_cast<std::uint16_t>(status);
    link.command_posted = false;
  }
}

bool is_busy(const NcObj& object) {
  return object.enabled && (object.command.busy || object.high_priority.busy);
}

/// Gives the object the other structure. An object that a tool enables only for itself is disabled
/// again when it gives the copy back.
void switch_structure(NcObj& object) {
  std::swap(object.structure, object.test_link.other_structure);
  object.list().test_link.areas[linked_index(object)] = link_area(object);
  object.message = &object.axis().message;
  if (object.test_link.requested == LinkSwitch::ToTestCopy) {
    if (!object.enabled) {
      object.enabled = object.enabled_by_link = true;
      object.command.busy = object.high_priority.busy = false;
    }
  } else if (object.enabled_by_link) {
    object.enabled = object.enabled_by_link = false;
    object.command.busy = object.high_priority.busy = true;
  }
  object.test_link.requested = LinkSwitch::None;
  --object.mod().cycle().link_switches;
}

}  // namespace

void nclink_cmd_tst(NcList& list) {
  NcLink& link = list.test_link;
  if (link.command_posted || link.entries.empty()) return;
  NcObj* due = next_due(list);
  if (due == nullptr) return;
  link.selected = due;
  if (list.state == GlobalState::Running) {
    post_command(list);
  } else if (due->is_axis()) {
    run_axis_link(*due, LinkPhase::Starting);
  }
}

void nclink_cmd_exe(NcList& list) {
  NcLink& link = list.test_link;
  NcObj* object = link.selected;
  if (object != nullptr && object->test_link.requested == LinkSwitch::None) {
    if (object->is_axis()) {
      run_axis_link(*object, LinkPhase::Running);
    } else if (NcLinkArea* area = link_area(*object)) {
      run_object_request(*object, *area);
    }
  }
  link.command_posted = false;
}

void NcLink_switch(NcMod& mod) {
  if (!mod.cycle().shown.initialised) return;
  for (NcObj& object : mod.axes()) {
    if (mod.cycle().link_switches == 0) return;
    if (object.test_link.requested != LinkSwitch::None && !is_busy(object)) {
      switch_structure(object);
    }
  }
}

}  // namespace kvx10::nc
