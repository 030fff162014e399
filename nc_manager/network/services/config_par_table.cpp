#include "network/services/config_par_table.hpp"

#include <vector>

#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint16_t parameter_section = 1;

struct DirectoryEntry {
  std::uint8_t interface_index;
  std::uint8_t reserved;
  std::uint8_t node;  ///< 0 ends the directory.
  std::uint8_t channel;
  std::uint32_t offset;  ///< Of the channel's table in the section.
};
KVX10_ASSERT_SIZE(DirectoryEntry, 8);

Result<std::vector<DirectoryEntry>> read_directory(Bytes section) {
  std::vector<DirectoryEntry> entries;
  for (ByteReader directory{section}; directory.remaining() >= sizeof(DirectoryEntry);) {
    DirectoryEntry entry{};
    copy_bytes(mutable_bytes_of(entry), directory.take(sizeof entry));
    if (entry.node == 0 && entry.offset == 0) break;
    if (entry.node == 0) return entries;
    entries.push_back(entry);
  }
  return ErrorCode::ConfigParDirectoryInvalid;
}

Result<> attach(NcList& list, const DirectoryEntry& entry, Bytes section) {
  if (!contains(section, entry.offset, sizeof(ParId)))
    return ErrorCode::ConfigParTableOffsetInvalid;
  const Bytes table = section.subspan(entry.offset);
  if (load_le<ParId>(table) == ParId{}) return {};

  const std::uint32_t drive = entry.interface_index << 8 | entry.node;
  NcMod* mod = list.find_module(InterfaceKind::Powerlink, entry.interface_index, entry.node);
  if (mod == nullptr) return error_of(ErrorCode::ConfigParTableNodeUnknown, drive);
  if (entry.channel >= mod->channels.size()) {
    return error_of(ErrorCode::ConfigParTableChannelInvalid, drive);
  }
  mod->channels[entry.channel].config_parameters = table;
  return {};
}

/// `rest` follows the parameter's data, and must hold at least the ParID that ends the table.
Result<> kvx_par_desc_valid(const ConfigParameter& parameter, const ByteReader& rest) {
  if (rest.remaining() < sizeof(ParId)) return ErrorCode::ConfigParOutsideSection;
  if (parameter.data.size() > ConfigParameter::max_length) {
    return error_of(ErrorCode::ConfigParTooLong, ConfigParameter::max_length);
  }
  return {};
}

}  // namespace

Result<> read_p_cfg_kvx_par(NcList& list) {
  const Bytes image = list.config.module_image;
  std::uint32_t length = 0;
  platform::MO_section_lng(image, parameter_section, length);
  if (length < sizeof(DirectoryEntry)) return {};

  Bytes section;
  const platform::Status status = platform::MO_read(image, parameter_section, section);
  if (status != platform::status::ok) return error_of(ErrorCode::ConfigParTableUnreadable, status);
  const auto directory = read_directory(section);
  if (!directory) return directory.error();
  for (const DirectoryEntry& entry : *directory) {
    if (const auto attached = attach(list, entry, section); !attached) return attached;
  }
  return {};
}

std::optional<ConfigParameter> ConfigParReader::next() {
  ConfigParameter parameter{.par_id = table_.le<ParId>()};
  if (parameter.par_id != ParId{}) {
    parameter.version_from = table_.le<std::uint16_t>();
    parameter.data = table_.take(table_.le<std::uint16_t>());
    error_ = kvx_par_desc_valid(parameter, table_).error();
    if (error_.empty()) return parameter;
  }
  table_ = ByteReader{{}};
  return std::nullopt;
}

}  // namespace kvx10::nc
