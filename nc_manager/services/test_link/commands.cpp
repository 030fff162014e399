// The commands of the test link: an axis taken into exclusive mode and given back, and the action
// requests of a tool.
//
//   off (2 or 0) --1--> switching (3): copy made, switch requested
//                --NC task switches--> 1 found again in the copy --> on (1)
//   on (1)       --2--> switching (3): movement stopped, status copied back, switch requested
//                --NC task switches--> 2 found again in the application's structure --> off (2)
//
// Without a copy (`NcTest::NcTestNoCopy`) the object keeps the application's structure, and the
// state changes once 4 s have passed.

#include <algorithm>
#include <optional>

#include "core/actions/entries.hpp"
#include "core/allocation/allocation.hpp"
#include "core/platform/clock.hpp"
#include "core/platform/log.hpp"
#include "services/test_link/test_link.hpp"

namespace kvx10::nc {
namespace {

/// How long a test without copy takes to begin and to end.
constexpr std::uint32_t settle_ticks = 400;

/// Whether the execution goes on to the action request.
enum class Next : std::uint8_t { Stop, ActionRequest };

bool is_exclusive(const NcObj& object) { return object.flags.has(NcObjFlag::TestExclusive); }

KVX10AXIS_typ& application_of(const NcObj& object) {
  return *static_cast<KVX10AXIS_typ*>(object.test_link.other_structure);
}

// The test copies

std::optional<std::size_t> index_of(const NcLink& link, const KVX10AXIS_typ* buffer) {
  for (std::size_t i = 0; i < link.buffers.size(); ++i) {
    if (&link.buffers[i] == buffer && link.buffer_in_use[i]) return i;
  }
  return std::nullopt;
}

KVX10AXIS_typ* take_buffer(NcLink& link) {
  const auto free = std::ranges::find(link.buffer_in_use, false);
  if (free == link.buffer_in_use.end()) return nullptr;
  *free = true;
  return &link.buffers[static_cast<std::size_t>(free - link.buffer_in_use.begin())];
}

void request_switch(NcObj& object, LinkSwitch to) {
  object.test_link.requested = to;
  ++object.mod().cycle().link_switches;
}

// What the tool sees

void finish(NcLinkArea& area, std::uint16_t state) {
  area.LinkState = state;
  area.LinkCommand = 0;
}

void fail(NcLinkArea& area, NcStatus error) {
  area.LinkState = to_underlying(error);
  area.LinkCommand = nc_link::failed;
}

FormattedText logbook_name(const NcObj& object, const KVX10AXIS_typ& axis) {
  const std::string_view name = text_of(axis.identity.name);
  if (!name.empty()) return formatted("%.*s", static_cast<int>(name.size()), name.data());
  const NcMod& mod = object.mod();
  const char* interface = mod.interface().name.data();
  const unsigned channel = axis.identity.channel + 1U;
  return mod.interface_kind == InterfaceKind::Powerlink
             ? formatted("%s.ST%u_Axis%u", interface, unsigned{mod.node}, channel)
             : formatted("%s.ST%u_VAxis%u", interface, unsigned{mod.node}, channel);
}

void log_exclusive_mode(const NcObj& object, const KVX10AXIS_typ& axis, bool on) {
  log_info(formatted("%s: NC Test Exclusive Mode %s", logbook_name(object, axis).c_str(),
                     on ? "ON" : "OFF"));
}

// Stopping

bool moves(const KVX10AXIS_typ& axis) {
  return axis.movement.state != MovementState::None && axis.nc_test.NcTestNoStop == 0;
}

/// False when the stop is refused, and is to be sent again at the next poll.
bool stop_if_moving(NcObj& object, const KVX10AXIS_typ& axis) {
  return !moves(axis) || MotionComp_ncaction_hw(object, actions::stop) == NcStatus::Ok;
}

bool has_settled(const NcObj& object) {
  return current_ticks() - object.test_link.since_ticks > settle_ticks;
}

// Command 1

Next take_over_in_place(NcObj& object, KVX10AXIS_typ& axis) {
  NcLinkArea& area = axis.nc_test.link;
  if (area.LinkState != nc_link::state_switching) {
    axis.nc_test.TestStructure = &axis;
    area.LinkState = nc_link::state_switching;
    object.test_link.since_ticks = current_ticks();
    return Next::Stop;
  }
  if (!has_settled(object)) return Next::Stop;
  finish(area, nc_link::state_on);
  return Next::ActionRequest;
}

Next make_test_copy(NcObj& object, KVX10AXIS_typ& axis) {
  KVX10AXIS_typ* copy = take_buffer(object.list().test_link);
  if (copy == nullptr) {
    fail(axis.nc_test.link, NcStatus::LinkNoFreeBuffer);
    return Next::Stop;
  }
  axis.nc_test.TestStructure = copy;
  object.test_link.other_structure = copy;
  object.flags.set(NcObjFlag::TestExclusive);
  *copy = axis;
  copy->nc_test.link.LinkState = axis.nc_test.link.LinkState = nc_link::state_switching;
  request_switch(object, LinkSwitch::ToTestCopy);
  return Next::Stop;
}

Next exclusive_on(NcObj& object, KVX10AXIS_typ& axis, LinkPhase phase) {
  set_nc_object_in_use_without_nc_mapping(object);
  if (axis.nc_test.NcTestNoCopy != 0) return take_over_in_place(object, axis);
  if (!is_exclusive(object)) return make_test_copy(object, axis);
  // The object works on the copy now. The tool starts from the application's latest state. Until
  // the manager runs, the object has not switched yet and works on the application's structure.
  if (phase == LinkPhase::Running) axis = application_of(object);
  finish(axis.nc_test.link, nc_link::state_on);
  log_exclusive_mode(object, axis, true);
  return Next::ActionRequest;
}

// Command 2

Next give_back_in_place(NcObj& object, KVX10AXIS_typ& axis) {
  NcLinkArea& area = axis.nc_test.link;
  if (area.LinkState != nc_link::state_switching) {
    if (!stop_if_moving(object, axis)) return Next::Stop;
    area.LinkState = nc_link::state_switching;
    object.test_link.since_ticks = current_ticks();
    return Next::Stop;
  }
  if (moves(axis) || !has_settled(object)) return Next::Stop;
  finish(area, nc_link::state_off);
  return Next::ActionRequest;
}

Next leave_test_copy(NcObj& object, KVX10AXIS_typ& copy) {
  NcLinkArea& area = copy.nc_test.link;
  if (area.LinkState != nc_link::state_switching) {
    if (!stop_if_moving(object, copy)) return Next::Stop;
    area.LinkState = nc_link::state_switching;
  }
  if (moves(copy)) return Next::Stop;
  if (!index_of(object.list().test_link, &copy)) {
    fail(area, NcStatus::LinkBufferNotFound);
    return Next::Stop;
  }
  // The copy stays taken until the object has left it: a command of the object that still runs
  // keeps the NC task from switching, and meanwhile no other object may have the copy.
  copy_status_back(copy, application_of(object));
  request_switch(object, LinkSwitch::ToApplication);
  return Next::Stop;
}

void release_test_copy(NcObj& object) {
  NcLink& link = object.list().test_link;
  const auto* copy = static_cast<const KVX10AXIS_typ*>(object.test_link.other_structure);
  if (const auto index = index_of(link, copy)) link.buffer_in_use[*index] = false;
  object.test_link.other_structure = nullptr;
}

Next back_on_application(NcObj& object, KVX10AXIS_typ& axis) {
  if (is_exclusive(object)) release_test_copy(object);
  object.flags.clear(NcObjFlag::TestExclusive);
  finish(axis.nc_test.link, nc_link::state_off);
  log_exclusive_mode(object, axis, false);
  return Next::ActionRequest;
}

Next exclusive_off(NcObj& object, KVX10AXIS_typ& axis, LinkPhase phase) {
  if (axis.nc_test.NcTestNoCopy != 0) return give_back_in_place(object, axis);
  // The copies can be given back only when the NC task switches.
  if (phase == LinkPhase::Starting) return Next::Stop;
  if (is_exclusive(object) && axis.nc_test.TestStructure.get() == &axis) {
    return leave_test_copy(object, axis);
  }
  return back_on_application(object, axis);
}

// Action requests

NcAction requested_action(const NcLinkArea& area) {
  return {Subject{area.ActionSubject}, Action{area.ActionCode}};
}

void send_request(NcObj& object, NcLinkArea& area) {
  const NcStatus result = MotionComp_ncaction_hw(object, requested_action(area));
  area.ActionResult = to_underlying(result);
  area.ActionRequest = result == NcStatus::Busy ? nc_link::failed : 0;
}

void serve_axis_request(NcObj& object, KVX10AXIS_typ& axis) {
  NcLinkArea& area = axis.nc_test.link;
  if (area.ActionRequest == 0) return;
  if (is_exclusive(object) || axis.nc_test.NcTestNoCopy != 0) {
    send_request(object, area);
  } else {
    area.ActionResult = to_underlying(NcStatus::LinkNotInTestMode);
  }
}

Next run_command(NcObj& object, KVX10AXIS_typ& axis, LinkPhase phase) {
  switch (axis.nc_test.link.LinkCommand) {
    case nc_link::exclusive_on: return exclusive_on(object, axis, phase);
    case nc_link::exclusive_off: return exclusive_off(object, axis, phase);
    default: return Next::ActionRequest;
  }
}

}  // namespace

NcLinkArea* link_area(NcObj& object) {
  if (object.structure == nullptr) return nullptr;
  switch (object.type) {
    case NcObjectType::Axis:
    case NcObjectType::VirtualAxis: return &object.axis().nc_test.link;
    case NcObjectType::ModulePart: return &object.module_structure().link;
    case NcObjectType::ParameterTrace: return &object.trace_record().shared.link;
    default: return nullptr;
  }
}

void run_axis_link(NcObj& object, LinkPhase phase) {
  KVX10AXIS_typ& axis = object.axis();
  const Next next = run_command(object, axis, phase);
  if (next == Next::ActionRequest && phase == LinkPhase::Running) serve_axis_request(object, axis);
}

void run_object_request(NcObj& object, NcLinkArea& area) {
  if (area.ActionRequest != 0) send_request(object, area);
}

}  // namespace kvx10::nc
