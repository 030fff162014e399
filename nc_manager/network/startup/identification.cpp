#include "network/startup/identification.hpp"

#include <kvx10/data_module.hpp>

#include "core/errors/error_records.hpp"
#include "core/parameters/segmenter.hpp"
#include "core/trace/net_trace.hpp"
#include "network/requests.hpp"

namespace kvx10::nc {
namespace {

// Boot loaders of these versions run only on the first generation, and cannot describe themselves.
constexpr std::uint16_t oldest_boot_loader = 1152;
constexpr std::uint16_t first_describing_boot_loader = 1157;

// The identification block -----------------------------------------------------------------------

using IdentificationBlock = std::array<std::uint8_t, 28>;

Result<std::uint32_t> open_identification_block(NcMod& mod) {
  const auto length = drive_read<std::uint32_t>(mod, ParId::IdentificationData);
  if (length.error().number != ErrorCode::BlockReadAlreadyOpen) return length;
  if (const Result<> closed = drive_write(mod, ParId::AbortBlockRead); !closed) {
    return closed.error();
  }
  return drive_read<std::uint32_t>(mod, ParId::IdentificationData);
}

Result<IdentificationBlock> read_identification_block(NcMod& mod) {
  const auto length = open_identification_block(mod);
  if (!length) return length.error();
  IdentificationBlock start{};
  for (auto block = BlockSegmenter::for_read(*length); !block.done(); block.advance()) {
    const Result<> read = drive_read_bytes(mod, block.par_id(), block.part_of(MutableBytes{start}));
    if (!read) return read.error();
  }
  return start;
}

void take_module_data(NcMod& mod, ParId module, ByteReader& block) {
  SysModData& data = system_module_data(mod, module);
  data.length = block.le<std::uint32_t>();
  data.version = block.le<std::uint16_t>();
  copy_bytes(data.date.bytes, block.take(sizeof(DateTimeT5)));
  block.skip(1);
  data.state = SysModData::State::Valid;

  trace_module_info(mod, module, data.length);
  trace_module_info(mod, ParId::ModuleVersion, data.version);
  write_info_net_trace_pardat6B(mod, TraceScope::Object, {}, 0, ParId::ModuleDate, data.date.bytes);
}

// A system module's own description ---------------------------------------------------------------

/// Of the module that is open for reading.
Result<SysModHardware> read_module_hardware(NcMod& mod) {
  Result<> chosen = drive_write(mod, ParId::ModuleSection, std::uint32_t{description_section});
  if (chosen) chosen = drive_write(mod, ParId::BlockReadOffset, SysModHardware::offset);
  if (!chosen) return chosen.error();
  const auto length = drive_read<std::uint32_t>(mod, ParId::ModuleSectionData);
  if (!length) return length.error();
  return drive_read<SysModHardware>(mod, BlockSegmenter::for_read(*length).par_id());
}

/// Nothing when the drive does not tell. One that knows no sections is of the first generation.
std::optional<SysModHardware> ask_for_module_hardware(NcMod& mod) {
  const auto hardware = read_module_hardware(mod);
  if (hardware) return *hardware;
  if (is_refusal(hardware.error(), ParId::ModuleSection, ErrorCode::InvalidParId)) {
    mod.korvex_id = korvex_ids::first_generation;
  }
  return std::nullopt;
}

void read_drv_sysmod_dat_bsl_nc_hw_ver(NcMod& mod) {
  const std::uint16_t version = mod.net.startup.boot_loader.version;
  mod.korvex_id = korvex_ids::unknown;
  if (version >= oldest_boot_loader && version < first_describing_boot_loader) {
    mod.korvex_id = korvex_ids::first_generation;
  } else if (const auto hardware = ask_for_module_hardware(mod)) {
    mod.korvex_id = hardware->hardware;
    mod.net.startup.hardware_variant = hardware->variant;
  }
}

void read_drv_sysmod_dat_sys_nc_hw_ver(NcMod& mod) {
  if (mod.net.startup.boot_loader.version < first_describing_boot_loader) return;
  if (const auto hardware = ask_for_module_hardware(mod)) trace_module_hardware(mod, *hardware);
}

Result<> read_version_and_date(NcMod& mod, SysModData& data) {
  const Result<> read = drive_read_bytes(mod, ParId::ModuleVersion, mutable_bytes_of(data.version));
  return read && mod.is_real() ? drive_read_bytes(mod, ParId::ModuleDate, data.date.bytes) : read;
}

// Channels ----------------------------------------------------------------------------------------

std::uint8_t channels_of_hardware(std::uint8_t korvex_id) {
  if (korvex_id >= korvex_ids::first_with_three_channels) return 3;
  return korvex_id >= korvex_ids::first_with_two_channels ? 2 : 1;
}

std::uint8_t last_present_channel(NcMod& mod) {
  const auto present = present_channels(mod);
  return present.empty() ? 0 : static_cast<std::uint8_t>(present.back().get().number + 1);
}

std::uint8_t count_channels(NcMod& mod) {
  if (mod.cycle().kind == DriveKind::Software) return 1;
  if (mod.is_real()) return channels_of_hardware(mod.korvex_id);
  for (Channel& channel : mod.channels) channel.present = channel.net.software.config != nullptr;
  return last_present_channel(mod);
}

/// An object is told only once, and only if the application knows of it.
void write_err_rec_if_nc_object_in_CF_Project(NcObj& object, const ErrorRecord& error) {
  const CriticalSection section{object.list().locks.variables};
  const bool allocated = object.use == NcObj::Use::Allocated;
  if (object.use == NcObj::Use::Checked || !(object.deployed || allocated)) return;
  if (allocated) --object.mod().cycle().unchecked_objects;
  object.use = NcObj::Use::Checked;
  write_err_rec(object, error);
}

// The operating system ----------------------------------------------------------------------------

void enter_ncsys_version_into_ncobj(NcMod& mod) {
  const std::uint16_t version = mod.net.startup.operating_system.version;
  for (Channel& channel : mod.channels) {
    for (NcObj* object : channel.axes()) object->axis().drive_system_version = version;
    channel.module_part->module_structure().header.drive_system_version = version;
  }
}

Result<> plk_PDO_Mapping_defined_ok(const NcMod& mod) {
  const bool needs_mapping =
      mod.is_real() && mod.korvex_id >= korvex_ids::first_with_three_channels;
  if (!needs_mapping || mod.net.powerlink.mapping_defined) return {};
  return error_of(ErrorCode::PdoMappingRequired, mod.korvex_id);
}

}  // namespace

SysModData& system_module_data(NcMod& mod, ParId module) {
  ModuleStartup& startup = mod.net.startup;
  return module == ParId::BootLoaderModule ? startup.boot_loader : startup.operating_system;
}

void trace_module_hardware(NcMod& mod, const SysModHardware& hardware) {
  trace_module_info(mod, TraceInfo::SystemModuleHardware, hardware.hardware);
  trace_module_info(mod, TraceInfo::SystemModuleVariant, hardware.variant);
}

Result<> read_korvex_ident_data(NcMod& mod) {
  const auto bytes = read_identification_block(mod);
  if (!bytes) return bytes.error();

  ByteReader block{*bytes};
  mod.korvex_id = block.byte();
  mod.net.startup.hardware_variant = block.byte();
  block.skip(2);
  trace_module_info(mod, TraceInfo::KorvexId, mod.korvex_id);
  trace_module_info(mod, TraceInfo::HardwareVariant, mod.net.startup.hardware_variant);
  take_module_data(mod, ParId::OperatingSystemModule, block);
  take_module_data(mod, ParId::BootLoaderModule, block);
  init_ncmod_max_channel(mod);
  return {};
}

Result<> read_drv_sysmod_dat(NcMod& mod, ParId module) {
  SysModData& data = system_module_data(mod, module);
  data = {};
  const Result<> opened = drive_read_bytes(mod, module, mutable_bytes_of(data.length));
  if (is_refusal(opened.error(), module, ErrorCode::DataBlockNotAvailable)) {
    data.state = SysModData::State::Absent;
    return {};
  }
  if (const Result<> read = opened ? read_version_and_date(mod, data) : opened; !read) return read;

  if (mod.is_real() && module == ParId::BootLoaderModule) read_drv_sysmod_dat_bsl_nc_hw_ver(mod);
  if (mod.is_real() && module != ParId::BootLoaderModule) read_drv_sysmod_dat_sys_nc_hw_ver(mod);
  const Result<> closed = drive_write(mod, ParId::AbortBlockRead);
  if (closed) data.state = SysModData::State::Valid;
  return closed;
}

Result<> identify_by_system_modules(NcMod& mod) {
  Result<> read = abort_drv_block_access(mod);
  if (read) read = read_drv_sysmod_dat(mod, ParId::BootLoaderModule);
  if (read) read = read_drv_sysmod_dat(mod, ParId::OperatingSystemModule);
  if (read) init_ncmod_max_channel(mod);
  return read;
}

Result<> abort_drv_block_access(NcMod& mod) {
  const Result<> closed = drive_write(mod, ParId::AbortBlockWrite);
  return closed ? drive_write(mod, ParId::AbortBlockRead) : closed;
}

void GDV_Node_InitNcSysModDat(NcMod& mod, std::uint16_t version, Bytes module_image) {
  mod.korvex_id = mod.cycle().kind == DriveKind::Software ? korvex_ids::software_drive
                                                          : korvex_ids::simulated_drive;
  const SysModData data{{.version = version}, SysModData::State::Valid};
  mod.net.startup.boot_loader = mod.net.startup.operating_system = data;

  trace_module_info(mod, TraceInfo::KorvexId, mod.korvex_id);
  trace_module_info(mod, ParId::ModuleVersion, version);
  trace_module_date(mod, TraceScope::Object, module_image);
  init_ncmod_max_channel(mod);
}

void trace_module_date(NcMod& mod, TraceScope scope, Bytes module_image) {
  Bytes description;
  if (platform::MO_read(module_image, description_section, description) != platform::status::ok) {
    return;
  }
  write_info_net_trace_pardat6B(
      mod, scope, {}, 0, ParId::ModuleDate,
      slice(description, offsetof(ModuleStamp, changed), sizeof(ParValue)));
}

void init_ncmod_max_channel(NcMod& mod) {
  const std::uint8_t count = count_channels(mod);
  for (Channel& channel : mod.channels) {
    const bool beyond_last = channel.number >= count;
    if (beyond_last) channel.present = false;
    for (NcObj* object : channel.objects()) {
      object->channel_present = channel.present;
      object->channel_missing = !channel.present;
      if (!beyond_last) continue;
      write_err_rec_if_nc_object_in_CF_Project(*object,
                                               error_of(ErrorCode::ChannelNumberTooHigh, count));
    }
  }
  mod.cycle().channel_count = last_present_channel(mod);
}

Result<> check_operating_system(NcMod& mod) {
  const SysModData& system = mod.net.startup.operating_system;
  const bool none_fits =
      mod.list->net.startup.operating_system_offered && !mod.net.startup.operating_system_found;
  if (system.state == SysModData::State::Absent) {
    return none_fits ? ErrorCode::NoSystemForHardware : ErrorCode::NoOperatingSystem;
  }

  enter_ncsys_version_into_ncobj(mod);
  if (!versions_match(system.version, mod.list->version)) {
    return none_fits ? error_of(ErrorCode::NoSystemForHardware)
                     : error_of(ErrorCode::OperatingSystemIncompatible, system.version);
  }
  if (none_fits && mod.is_real()) {
    write_err_rec_all(mod, error_of(ErrorCode::NoSystemForHardwareWarning));
  }
  return plk_PDO_Mapping_defined_ok(mod);
}

}  // namespace kvx10::nc
