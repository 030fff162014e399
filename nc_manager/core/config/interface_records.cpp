#include "core/config/interface_records.hpp"

#include <algorithm>

#include <kvx10/arithmetic.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/nc_status.hpp>

#include "core/platform/log.hpp"
#include "core/platform/memory.hpp"

namespace kvx10::nc {
namespace {

/// Where the fields of a record lie. A field that the kind lacks lies outside, and reads as 0.
struct RecordLayout {
  static constexpr std::size_t absent = 0xFFFF;

  InterfaceKind kind;
  std::size_t size;
  std::size_t name = 0;
  std::size_t memory_size = absent;
  std::size_t wide_slots = absent;
  std::size_t task_class = absent;
  std::size_t node_count;
  std::size_t nodes;  ///< 16-bit numbers up to the end of the record, or up to a 0.
  ErrorCode invalid_node;
  ErrorCode repeated_node;

  [[nodiscard]] constexpr std::size_t max_nodes() const { return (size - nodes) / 2; }
};

constexpr RecordLayout can_layout{.kind = InterfaceKind::Can,
                                  .size = 104,
                                  .node_count = 33,
                                  .nodes = 40,
                                  .invalid_node = ErrorCode::CanNodeInvalid,
                                  .repeated_node = ErrorCode::CanNodeRepeated};
constexpr RecordLayout powerlink_layout{.kind = InterfaceKind::Powerlink,
                                        .size = 544,
                                        .wide_slots = 34,
                                        .task_class = 32,
                                        .node_count = 36,
                                        .nodes = 38,
                                        .invalid_node = ErrorCode::PowerlinkNodeInvalid,
                                        .repeated_node = ErrorCode::PowerlinkNodeRepeated};
constexpr RecordLayout software_layout{.kind = InterfaceKind::SoftwareDrive,
                                       .size = added_record_length,
                                       .name = 1,
                                       .memory_size = 32,
                                       .wide_slots = 34,
                                       .task_class = 35,
                                       .node_count = 39,
                                       .nodes = 40,
                                       .invalid_node = ErrorCode::GdvNodeInvalid,
                                       .repeated_node = ErrorCode::GdvNodeRepeated};
static_assert(powerlink_layout.max_nodes() == InterfaceConfig::max_nodes);

constexpr std::size_t name_end = 32;
constexpr std::size_t first_group = 24;
/// Before the records of each kind stand four bytes, of which the last counts them.
constexpr std::size_t group_header_size = 4;

/// The records of one kind.
struct Group {
  const RecordLayout& layout;
  MutableBytes header;
  MutableBytes records;

  [[nodiscard]] std::size_t count() const { return records.size() / layout.size; }
  [[nodiscard]] MutableBytes record(std::size_t index) const {
    return slice(records, index * layout.size, layout.size);
  }
  [[nodiscard]] std::string_view name(std::size_t index) const {
    return text_of(slice(record(index), layout.name, name_end - layout.name));
  }
};

/// The three groups, one behind the other.
struct Groups {
  explicit Groups(MutableBytes data) : cursor{slice(data, first_group)} {}

  Group take(const RecordLayout& layout) {
    const MutableBytes header = cursor.take(group_header_size);
    const std::size_t count = load_le<std::uint8_t>(header, group_header_size - 1);
    return {layout, header, cursor.take(count * layout.size)};
  }

  [[nodiscard]] std::size_t end() const { return first_group + cursor.position(); }

  ByteWriter cursor;
  Group can = take(can_layout);
  Group powerlink = take(powerlink_layout);
  Group software = take(software_layout);
};

Result<> add_implied_software_interface(NcConfig& config, MutableBytes storage) {
  const Groups groups{config.data};
  const std::string_view name = groups.powerlink.name(0);
  if (!name.starts_with(software_drive_prefix)) return {};
  if (groups.software.count() != 0) {
    log_error("GDV IF also in NC configuration");
    log_error("PLK IF with \"GDV.\" not allowed");
    return ErrorCode::GdvInterfaceConflict;
  }

  groups.software.header.back() = 1;
  config.data = storage.first(std::max(groups.end() + software_layout.size, config.data.size()));
  const MutableBytes record = storage.subspan(groups.end(), software_layout.size);
  std::ranges::fill(record, 0);
  copy_bytes(record.subspan(software_layout.name),
             bytes_of_text(name.substr(software_drive_prefix.size())));
  return {};
}

Result<> read_nodes(InterfaceConfig& interface, Bytes record, const RecordLayout& layout) {
  ByteReader numbers{slice(record, layout.nodes)};
  while (const auto node = numbers.le<std::uint16_t>()) {
    const std::uint32_t info = node + (interface.index << 8);
    if (node > layout.max_nodes()) return error_of(layout.invalid_node, info);
    if (interface.has_node(node)) return error_of(layout.repeated_node, info);
    interface.add_node(node);
  }
  interface.listed_node_count = interface.node_count;
  return {};
}

Result<> read_group(const Group& group, std::span<InterfaceConfig>& interfaces) {
  if (allocate_array(interfaces, group.count()) != platform::status::ok) {
    return out_of_memory(group.count() * sizeof(InterfaceConfig));
  }
  const RecordLayout& layout = group.layout;
  for (std::uint16_t index = 0; index < interfaces.size(); ++index) {
    const Bytes record = group.record(index);
    InterfaceConfig& interface = interfaces[index];
    interface.kind = layout.kind;
    interface.index = index;
    set_text(interface.name_storage, group.name(index));
    interface.name = text_of(interface.name_storage);
    interface.task_class = load_le<std::uint8_t>(record, layout.task_class);
    interface.wide_slots = load_le<std::uint8_t>(record, layout.wide_slots) != 0;
    interface.memory_size = load_le<std::uint16_t>(record, layout.memory_size);
    if (const auto nodes = read_nodes(interface, record, layout); !nodes) return nodes;
  }
  return {};
}

void complete_group(const Group& group, std::span<InterfaceConfig> interfaces) {
  for (InterfaceConfig& interface : interfaces) {
    std::sort(interface.node_storage.begin(),
              interface.node_storage.begin() + interface.node_count);
    const MutableBytes record = group.record(interface.index);
    store_le(record, group.layout.task_class, interface.task_class);
    store_le(record, group.layout.node_count, static_cast<std::uint8_t>(interface.node_count));
    ByteWriter numbers{slice(record, group.layout.nodes)};
    for (const std::uint16_t node : interface.nodes()) numbers.le(node);
    numbers.le(std::uint16_t{0});
  }
}

}  // namespace

std::size_t max_node_number(InterfaceKind kind) {
  if (kind == InterfaceKind::Can) return can_layout.max_nodes();
  return (kind == InterfaceKind::Powerlink ? powerlink_layout : software_layout).max_nodes();
}

Result<> read_interfaces(NcConfig& config, MutableBytes storage) {
  if (!Groups{config.data}.cursor.ok()) return error_of(ErrorCode::ConfigTooShort, data_section);
  if (const auto added = add_implied_software_interface(config, storage); !added) return added;

  const Groups groups{config.data};
  if (const auto read = read_group(groups.can, config.can); !read) return read;
  if (const auto read = read_group(groups.powerlink, config.powerlink); !read) return read;
  return read_group(groups.software, config.software);
}

void complete_interfaces(NcConfig& config) {
  const Groups groups{config.data};
  complete_group(groups.can, config.can);
  complete_group(groups.powerlink, config.powerlink);
  complete_group(groups.software, config.software);
}

ErrorRecord out_of_memory(std::size_t size) {
  return error_of(ErrorCode{to_underlying(NcStatus::NoMemory)}, static_cast<std::uint32_t>(size));
}

}  // namespace kvx10::nc
