#include "network/powerlink/pdo_mapping.hpp"

#include <algorithm>
#include <climits>

#include "core/errors/error_records.hpp"
#include "network/drives.hpp"
#include "network/powerlink/names.hpp"

namespace kvx10::nc {
namespace {

namespace status = platform::status;

// The object dictionary has an object for each channel and direction, and in it a sub-index, from 1
// on, for each entry.
constexpr std::uint16_t first_object_to_drive = 0x2020;
constexpr std::uint16_t first_object_from_drive = 0x2030;

std::array<PdoEntry*, 2> entries_to_drive(PdoMap& map) {
  return {&map.request, &map.data_to_drive};
}

std::array<PdoEntry*, 7> entries_from_drive(PdoMap& map) {
  auto& [first, second, third] = map.drive_to_drive;
  return {&map.response, &map.status, &map.monitor, &map.data_from_drive, &first, &second, &third};
}

using Entries = std::span<PdoEntry* const>;

std::size_t total_length(Entries entries) {
  std::size_t total = 0;
  for (const PdoEntry* entry : entries) total += entry->length;
  return total;
}

void limit_lengths(Entries entries, Entries limits) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i]->length = std::min(entries[i]->length, limits[i]->length);
  }
}

bool dumps_mapping(const NcMod& mod) { return mod.list->flags.has(ManagerFlag::TextDump); }

void dump(const NcMod& mod, const char* text) {
  if (dumps_mapping(mod)) log_info(formatted("Node:%u, %s", mod.node, text));
}

platform::Status ask_for_object(const NcMod& mod, platform::PlPdoInfo& object) {
  const FormattedText station = station_name(mod);
  object.station_name = station.c_str();
  const platform::Status answer = mod.list->net.powerlink.functions.ask(PlIdent::None, object);
  object.station_name = nullptr;
  return answer;
}

/// Why there is no mapping to read; null when there is one.
const char* reason_for_basic_mapping(const NcMod& mod) {
  if (mod.list->flags.has(ManagerFlag::NoPdoMapping)) return "PDO mapping disabled";
  platform::PlPdoInfo first{.object_index = first_object_to_drive, .sub_index = 1};
  switch (ask_for_object(mod, first)) {
    // The stack offers no object-dictionary access: the drive keeps the basic mapping.
    case status::action_not_supported: return "PDO mapping function not implemented";
    case status::no_pdo_mapping: return "No PDO mapping defined";
    case status::station_not_active: return "PDO mapping: Station not active";
    default: return nullptr;
  }
}

Result<PdoEntry> nc_Init_PDO_MapPar_DataPoint(const NcMod& mod, std::uint16_t index,
                                              std::uint8_t sub_index) {
  platform::PlPdoInfo object{.object_index = index, .sub_index = sub_index};
  const platform::Status answer = ask_for_object(mod, object);
  if (answer == status::object_not_mapped) return PdoEntry{};
  if (answer != status::ok) {
    log_error("ODSubIndex<<16 + ODIndex", std::uint32_t{sub_index} << 16 | index);
    return stack_failure(station_name(mod), "plAction(GET_PDO_INFO) error (see info)",
                         ErrorCode::PlkPdoInfoFailed, answer);
  }
  const PdoEntry entry{static_cast<std::uint16_t>(object.bit_offset / CHAR_BIT),
                       static_cast<std::uint16_t>(object.bit_length / CHAR_BIT)};
  if (dumps_mapping(mod)) {
    log_info(formatted("Node:%u, Par:0x%04X,0x%04X Offs:%u(%u) Len:%u(%u)", mod.node, index,
                       sub_index, entry.offset, object.bit_offset, entry.length,
                       object.bit_length));
  }
  return entry;
}

Result<> read_entries(const NcMod& mod, unsigned index, Entries entries) {
  std::uint8_t sub_index = 1;
  for (PdoEntry* entry : entries) {
    const auto read =
        nc_Init_PDO_MapPar_DataPoint(mod, static_cast<std::uint16_t>(index), sub_index++);
    if (!read) return read.error();
    *entry = *read;
  }
  return {};
}

Result<> read_channel_map(NcMod& mod, Channel& channel) {
  PdoMap& map = channel.net.map;
  const auto to_drive = entries_to_drive(map);
  const auto from_drive = entries_from_drive(map);
  Result<> read = read_entries(mod, first_object_to_drive + channel.number, to_drive);
  if (read) read = read_entries(mod, first_object_from_drive + channel.number, from_drive);
  if (!read) return read;

  PdoMap basic = basic_pdo_map(channel.number);
  const std::size_t input_length = total_length(from_drive);
  const bool input_is_basic =
      input_length == sizeof(FromDriveFrame) && map.response.offset == basic.response.offset;
  if (input_length != 0 && !input_is_basic) mod.net.powerlink.mapping_differs = true;
  limit_lengths(to_drive, entries_to_drive(basic));
  limit_lengths(from_drive, entries_from_drive(basic));

  if (input_length == 0 || total_length(to_drive) == 0) {
    channel.present = false;
    for (NcObj* object : channel.objects()) {
      write_err_rec(*object, error_of(ErrorCode::ChannelMappingEmpty));
    }
  }
  return {};
}

Result<> nc_net_Init_Variable_PDO_Mapping(NcMod& mod) {
  if (const char* reason = reason_for_basic_mapping(mod)) {
    dump(mod, reason);
    return {};
  }
  dump(mod, "PDO mapping defined");
  mod.net.powerlink.mapping_defined = true;
  for (Channel& channel : present_channels(mod)) {
    if (const Result<> read = read_channel_map(mod, channel); !read) return read;
  }
  return {};
}

}  // namespace

PdoMap basic_pdo_map(unsigned channel) {
  std::size_t position = 0;
  const auto next = [&position](std::size_t length) {
    position += length;
    return PdoEntry{static_cast<std::uint16_t>(position - length),
                    static_cast<std::uint16_t>(length)};
  };
  PdoMap map;
  position = channel * sizeof(ToDriveFrame);
  map.request = next(sizeof(ToDriveFrame::request));
  map.data_to_drive = next(sizeof(ToDriveFrame::user_data));

  position = channel * sizeof(FromDriveFrame);
  map.response = next(sizeof(FromDriveFrame::response));
  map.status = next(sizeof(FromDriveFrame::status));
  map.monitor = next(sizeof(FromDriveFrame::monitor));
  map.data_from_drive = next(sizeof(FromDriveFrame::user_data));
  for (PdoEntry& record : map.drive_to_drive) record = next(sizeof(DriveToDriveRecord));
  return map;
}

Result<> nc_net_Init_PDO_Mapping(NcMod& mod) {
  for (Channel& channel : mod.channels) channel.net.map = basic_pdo_map(channel.number);
  if (!mod.is_real()) return {};
  const Result<> read = nc_net_Init_Variable_PDO_Mapping(mod);
  if (read && !mod.list->flags.has(ManagerFlag::NoPdoMapping)) nc_net_Init_QMC_PDO_Mapping(mod);
  return read;
}

}  // namespace kvx10::nc
