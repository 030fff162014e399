// The queries of `plAction`, one function for each kind of request.

#include "powerlink/bus.hpp"
#include "runtime/runtime.hpp"

namespace kvx10::host {
namespace {

using namespace platform;

// Two ranges of objects number the same channels, one for each direction: 0x2021 is channel 1 to
// the drive, 0x2031 is channel 1 from it.
constexpr std::uint16_t first_object_to_drive = 0x2020;
constexpr std::uint16_t first_object_from_drive = 0x2030;

PowerlinkStack& stack() { return runtime().powerlink; }

std::uint32_t microseconds(Duration duration) {
  return static_cast<std::uint32_t>(duration.count());
}

// Requests to the stack --------------------------------------------------------------------------

Status answer(PlGetIdent& request) {
  const auto endpoint = stack().parse(request.name);
  if (!endpoint || endpoint->is_channel()) return status::invalid_name;
  request.ident = stack().ident_for(*endpoint);
  return status::ok;
}

Status answer(PlDeviceToBusNumber& request) {
  request.bus_number = request.device_name ? stack().number_of_bus(request.device_name) : 0;
  return request.bus_number != 0 ? status::ok : status::not_found;
}

Status answer(PlDataPointInfo& request) {
  if (!request.owner_name || !request.variable_name) return status::invalid_name;
  // The buses are searched in their order and the first match answers. Without a match the request
  // keeps what the caller put in.
  for (const Bus* bus : stack().buses()) {
    const auto point = bus->find_data_point(request.owner_name, request.variable_name);
    if (!point) continue;
    request.node = point->node;
    request.bit_offset = point->bit_offset;
    request.bit_length = point->bit_length;
    request.data_type = point->data_type;
    request.kind = point->kind;
    return status::ok;
  }
  return status::object_not_mapped;
}

/// Length 0 for an object that is not mapped.
PdoEntry mapped_entry(const DriveDescription& drive, std::uint16_t object, unsigned sub_index) {
  constexpr std::size_t entries_to_drive = 2;
  const bool to_drive = object < first_object_from_drive;
  // An object below 0x2020 gives a negative difference, which becomes a huge index as std::size_t
  // and fails the check against the mapping's size.
  const std::size_t channel = object - (to_drive ? first_object_to_drive : first_object_from_drive);
  // Sub-indices count from 1; 0 must leave here, since the index used below is one less.
  if (channel >= drive.mapping.size() || sub_index == 0) return {};
  // The first two entries of a channel lead to the drive and the rest come from it, so sub-index 1
  // of 0x2030 picks the third entry of channel 0.
  const auto all = entries_of(drive.mapping[channel]);
  const std::span<const PdoEntry> entries = to_drive ? slice(std::span{all}, 0, entries_to_drive)
                                                     : slice(std::span{all}, entries_to_drive);
  return sub_index <= entries.size() ? entries[sub_index - 1] : PdoEntry{};
}

Status answer(PlPdoInfo& request) {
  const auto station = stack().parse(request.station_name);
  // A name that does not parse, an unknown node and one that is not configured all end as
  // station_not_active.
  const Node* node = station ? station->bus->find_node(station->node) : nullptr;
  if (node == nullptr) return status::station_not_active;
  if (node->description().mapping.empty()) return status::no_pdo_mapping;
  const PdoEntry entry = mapped_entry(node->description(), request.object_index, request.sub_index);
  // The mapping counts in bytes, the request in bits: offset 6 becomes 48. An object that is not
  // mapped still has these fields written, with length 0.
  request.bit_offset = static_cast<std::uint16_t>(8 * entry.offset);
  request.bit_length = static_cast<std::uint16_t>(8 * entry.length);
  return entry.length != 0 ? status::ok : status::object_not_mapped;
}

// Requests to an interface -----------------------------------------------------------------------

Status answer(PlInterfaceParameters& request, const BusDescription& bus) {
  request = {.cycle_us = microseconds(bus.cycle),
             .output_task_class = bus.output_task_class.number};
  return status::ok;
}

Status answer(PlInterfaceInfoWord& request, const BusDescription& bus) {
  request.value = bus.info_word;
  return status::ok;
}

Status answer(PlMultiplexPrescale& request, const BusDescription& bus) {
  request.value = bus.prescale;
  return status::ok;
}

Status answer(PlProtocolVersion& request, const BusDescription& bus) {
  request.value = bus.protocol_version;
  return status::ok;
}

Status answer(PlTaskClassInfo& request, const BusDescription& bus) {
  const CyclicClass* task_class = runtime().task_classes.find(request.taskclass);
  if (task_class == nullptr) return status::invalid_argument;
  // The assignment replaces the whole request, so the task class that was asked for has to be
  // carried over.
  request = {.taskclass = request.taskclass,
             .synchron = 1,
             .sys_cycle = microseconds(runtime().io.tick()),
             .pl_cycle = microseconds(bus.cycle),
             .tc_cycle = microseconds(task_class->timing().cycle),
             .tc_tolerance = microseconds(task_class->timing().tolerance),
             .minOutTime = microseconds(bus.min_output_time),
             .maxOutTime = microseconds(bus.max_output_time)};
  return status::ok;
}

// Requests to a node -----------------------------------------------------------------------------

struct Station {
  const BusDescription& bus;
  const DriveDescription& drive;
};

Status answer(PlStationFlags& request, const Station& station) {
  request.value = station.drive.multiplexed ? pl_multiplexed_station : 0;
  return status::ok;
}

Status answer(PlNodeInfoWord& request, const Station& station) {
  request.value = station.drive.node_info_word;
  return status::ok;
}

/// A node that is announced again has its components entered anew.
Status answer(PlOpenHardwareNode& /*request*/, const Station& station) {
  const std::string name = station_name(station.bus.name, station.drive.node);
  std::erase_if(stack().hardware_tree(), [&](const auto& entry) { return entry.station == name; });
  return status::ok;
}

Status answer(PlPluggedModule& request, const Station& station) {
  HardwareEntry entry{station_name(station.bus.name, station.drive.node), request.type,
                      request.type_name ? request.type_name : "", request.position};
  // The first property without a name ends the list. A text goes before the number, which is used
  // only when the text is null.
  for (const auto& [name, value, text] : request.properties) {
    if (name == nullptr) break;
    entry.properties.push_back({name, text != nullptr ? text : std::to_string(value)});
  }
  // A module that is announced again with the same station, position and type name replaces its
  // old entry instead of standing twice.
  std::erase_if(stack().hardware_tree(), [&](const HardwareEntry& old) {
    return old.station == entry.station && old.position == entry.position &&
           old.type_name == entry.type_name;
  });
  stack().hardware_tree().push_back(std::move(entry));
  return status::ok;
}

/// Hands the request to the overload above that takes it, with what its ident stands for.
template <class Request>
Status dispatch(PlIdent ident, Request& request) {
  // The parameters of the matching answer() decide at compile time what must be looked up. A
  // request to the stack is answered even if the ident is unknown.
  const PowerlinkStack::Endpoint* endpoint = stack().find(ident);
  if constexpr (requires { answer(request); }) {
    return answer(request);
  } else if constexpr (requires(const BusDescription& bus) { answer(request, bus); }) {
    // Without an ident the task class query succeeds at once and leaves the request as it was.
    if (Request::code == PlActionCode::GetTaskClassInfo && ident == PlIdent::None)
      return status::ok;
    return endpoint ? answer(request, endpoint->bus->description()) : status::not_found;
  } else {
    const Node* node = endpoint ? endpoint->bus->find_node(endpoint->node) : nullptr;
    if (node == nullptr) return status::station_not_active;
    return answer(request, Station{endpoint->bus->description(), node->description()});
  }
}

// Tries the request types one after the other until a code fits; in the list of plAction(),
// PlPdoInfo is the fourth to be tried.
template <class Request, class... Others>
Status dispatch_by_code(PlIdent ident, PlActionCode code, void* request, std::size_t size) {
  if (code == Request::code) {
    // The size must match exactly before the untyped pointer is cast, as nothing else ties the
    // request to its code.
    if (request == nullptr || size != sizeof(Request)) return status::invalid_argument;
    return dispatch(ident, *static_cast<Request*>(request));
  }
  if constexpr (sizeof...(Others) != 0) {
    return dispatch_by_code<Others...>(ident, code, request, size);
  }
  return status::action_not_supported;
}

}  // namespace

// A fault injected for the whole function goes before one for the code, and either returns before
// the request is looked at. A new request type needs its answer() and a place in this list, or its
// code ends as action_not_supported.
Status plAction(PlIdent ident, PlActionCode code, void* request, std::size_t size) {
  if (const Status fault = injected_fault(__func__)) return fault;
  if (const Status fault = injected_fault(PowerlinkStack::fault_name(code))) return fault;
  return dispatch_by_code<PlGetIdent, PlDeviceToBusNumber, PlDataPointInfo, PlPdoInfo,
                          PlInterfaceParameters, PlInterfaceInfoWord, PlMultiplexPrescale,
                          PlProtocolVersion, PlTaskClassInfo, PlStationFlags, PlNodeInfoWord,
                          PlOpenHardwareNode, PlPluggedModule>(ident, code, request, size);
}

}  // namespace kvx10::host
