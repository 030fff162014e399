// The configuration module: the NC manager's settings, the interfaces and the initial parameters.

#include <algorithm>
#include <map>
#include <tuple>

#include "machine/writers.hpp"
#include "modules/appender.hpp"

namespace kvx10::host {
namespace {

constexpr std::uint16_t configuration_marker = 0xFFFE;
constexpr std::size_t settings_size = 24;
constexpr std::size_t powerlink_record_size = 544;
constexpr std::size_t software_record_size = 440;

// The order of the calls is the layout of the block. le() goes by the type of its argument, so
// changing a setting's type moves everything behind it.
void write_settings(const Machine& machine, ByteWriter out) {
  const ManagerSettings& s = machine.manager;
  const std::uint8_t nc_class = machine.nc_task_class.number;
  out.le(configuration_marker).le(s.trace_records_per_node).le(s.max_segment_length);
  // Class 1 is written as 0, while other classes keep their number: 2 stays 2.
  out.byte(nc_class == 1 ? 0 : nc_class).byte(s.link_variables);
  out.byte(s.reset_after_download).byte(s.report_boot_delays).byte(s.import_safety_logbook).skip(1);
  out.le(s.network_start).byte(s.automatic_init).byte(s.broadcast_download).byte(s.live_sign);
  out.byte(s.allow_reserved_par_ids).byte(s.trace_action_calls);
  out.byte(s.trace_from_start).byte(s.long_trace_ring);
  out.byte(s.parallel_cam_transfer).byte(s.cam_transfer_task_class.number);
}

// The name and the six bytes behind it take 38 of the 544 bytes. That leaves 506, which is room
// for 253 nodes of two bytes each.
void write_record(const BusDescription& bus, ByteWriter out) {
  out.text(bus.name, 32).byte(bus.cyclic_data_task_class.number).skip(1);
  out.byte(bus.wide_slots).skip(3);
  for (const std::uint16_t node : bus.listed_nodes) out.le(node);
}

void write_record(const SoftwareInterfaceDescription& interface, ByteWriter out) {
  // The skipped byte and the 31 bytes of the name make 32, so the name field ends where a bus
  // record's does.
  out.skip(1);
  out.text(interface.name, 31).le(interface.memory_size).byte(interface.wide_slots);
  out.byte(interface.task_class.number).skip(4);
  for (const std::uint16_t node : interface.listed_nodes) out.le(node);
}

/// A list of records is preceded by a word whose last byte is their number.
template <class Interfaces>
void write_records(const Interfaces& interfaces, std::size_t record_size, Appender& out) {
  // Big-endian order puts the count into the last byte: two records give 0, 0, 0, 2. This holds
  // for up to 255 records.
  out.be(static_cast<std::uint32_t>(interfaces.size()));
  for (const auto& interface : interfaces)
    write_record(interface, ByteWriter{out.grow(record_size)});
}

struct DriveChannel {
  std::uint8_t interface_index;
  std::uint8_t node;
  std::uint8_t channel;

  // The default comparison goes by the members in their declared order, so the map, and with it
  // the directory, is sorted by interface, node and channel. Reordering the members would reorder
  // the section.
  auto operator<=>(const DriveChannel&) const = default;
};

/// Each channel's parameters, without the mark that ends them.
std::map<DriveChannel, Buffer> tables_by_channel(const Machine& machine) {
  std::map<DriveChannel, Buffer> tables;
  for (const AxisDescription& axis : machine.axes) {
    // An axis on a software drive finds no bus here, but completed() lets it have no initial
    // parameters, so its index goes unused.
    const auto bus = std::ranges::find(machine.buses, axis.interface_name, &BusDescription::name);
    const DriveChannel channel{static_cast<std::uint8_t>(bus - machine.buses.begin()),
                               static_cast<std::uint8_t>(axis.node),
                               static_cast<std::uint8_t>(axis.channel - 1)};
    for (const auto& [par_id, data, version_from] : axis.initial_parameters) {
      // The table is looked up inside the loop, so that an axis without parameters leaves no empty
      // table behind. Axes that share a channel append to the same table, in the machine's order.
      Appender out{tables[channel]};
      out.le(par_id).le(version_from).le(static_cast<std::uint16_t>(data.size())).bytes(data);
    }
  }
  return tables;
}

}  // namespace

Buffer write_configuration(const Machine& machine) {
  Buffer data;
  Appender out{data};
  write_settings(machine, ByteWriter{out.grow(settings_size)});
  out.le<std::uint32_t>(machine.manager.ignore_cnc_manager);  // also counts no CAN interface
  write_records(machine.buses, powerlink_record_size, out);
  write_records(machine.software_interfaces, software_record_size, out);
  return data;
}

Buffer write_initial_parameters(const Machine& machine) {
  constexpr std::size_t directory_entry_size = 8;
  constexpr std::size_t descriptor_size = 6;
  const auto tables = tables_by_channel(machine);
  // Without tables the section is empty and does not even hold the end of a directory.
  if (tables.empty()) return {};

  Buffer section;
  Appender out{section};
  // The extra entry is the one that ends the directory. Two tables make it 24 bytes long, so the
  // first table starts at 24; if that has 20 bytes, the second starts at 24 + 20 + 6 = 50.
  auto offset = static_cast<std::uint32_t>((tables.size() + 1) * directory_entry_size);
  for (const auto& [place, table] : tables) {
    out.byte(place.interface_index).byte(0).byte(place.node).byte(place.channel).le(offset);
    offset += static_cast<std::uint32_t>(table.size() + descriptor_size);
  }
  // By now the offset has passed the last table and its descriptor, so it equals the size of the
  // section.
  out.le(std::uint32_t{0}).le(offset);  // node 0 ends the directory
  // The tables must follow in the order of the directory, which holds because both loops walk the
  // same map.
  for (const auto& [place, table] : tables) out.bytes(table).grow(descriptor_size);
  return section;
}

}  // namespace kvx10::host
