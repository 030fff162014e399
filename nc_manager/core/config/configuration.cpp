#include "core/config/configuration.hpp"

#include <algorithm>

#include <kvx10/arithmetic.hpp>
#include <kvx10/drive_frames.hpp>

#include "core/config/deployment.hpp"
#include "core/config/interface_records.hpp"
#include "core/config/module_search.hpp"
#include "core/platform/log.hpp"
#include "core/platform/memory.hpp"

namespace kvx10::nc {
namespace {

constexpr SearchErrors configuration_errors{
    ErrorCode::ConfigMissing,        ErrorCode::ConfigNotDataModule,  ErrorCode::ConfigWrongType,
    ErrorCode::ConfigTypeUnreadable, ErrorCode::ConfigDataUnreadable, ErrorCode::ConfigEmpty};

/// The start of the module's data; a switch is on unless it is 0.
struct SettingsRecord {
  static constexpr std::uint16_t expected_marker = 0xFFFE;
  static constexpr std::uint16_t ignore_cnc = 0x1;

  std::uint16_t marker;
  std::uint16_t trace_records_per_node;
  std::uint16_t max_segment_length;
  std::uint8_t task_class;
  std::uint8_t link_variables;  ///< On only when it is 1.
  std::uint8_t reset_after_download;
  std::uint8_t report_boot_delays;
  std::uint8_t import_safety_logbook;
  std::uint8_t reserved;
  NetworkInitMode init_mode;
  std::uint8_t automatic_init;
  std::uint8_t broadcast_download;
  std::uint8_t live_sign;
  std::uint8_t allow_reserved_par_ids;
  std::uint8_t trace_action_calls;
  std::uint8_t trace_at_start;
  std::uint8_t long_trace_ring;
  std::uint8_t parallel_cam_transfer;
  std::uint8_t cam_transfer_task_class;
  std::uint16_t reserved_2;
  std::uint16_t options;
};
KVX10_ASSERT_SIZE(SettingsRecord, 26);

NcSettings read_settings(MutableBytes data) {
  SettingsRecord record{};
  copy_bytes(mutable_bytes_of(record), data);
  record.max_segment_length =
      std::max<std::uint16_t>(record.max_segment_length, AcycFrame::max_data_size);
  copy_bytes(data, bytes_of(record));

  return {.trace_records_per_node = record.trace_records_per_node,
          .max_segment_length = record.max_segment_length,
          .task_class = std::max<std::uint8_t>(record.task_class, 1),
          .link_variables = record.link_variables == 1,
          .reset_after_download = record.reset_after_download != 0,
          .report_boot_delays = record.report_boot_delays != 0,
          .import_safety_logbook = record.import_safety_logbook != 0,
          .init_mode = record.init_mode,
          .automatic_init = record.automatic_init != 0,
          .broadcast_download = record.broadcast_download != 0,
          .live_sign = record.live_sign != 0,
          .allow_reserved_par_ids = record.allow_reserved_par_ids != 0,
          .trace_action_calls = record.trace_action_calls != 0,
          .trace_at_start = record.trace_at_start != 0,
          .long_trace_ring = record.long_trace_ring != 0,
          .parallel_cam_transfer = record.parallel_cam_transfer != 0,
          .cam_transfer_task_class = record.cam_transfer_task_class,
          .ignore_cnc = (record.options & SettingsRecord::ignore_cnc) != 0};
}

Result<NcDataModule> find_configuration(const ConfigEnvironment& environment) {
  const auto module = search_nc_mod(environment.functions, "kvx10cfg", NcModuleType::Configuration,
                                    configuration_errors);
  if (!module) return module;
  if (!versions_match(module->properties.version, environment.manager_version)) {
    return ErrorCode::ConfigVersion;
  }
  const auto marker = load_le<std::uint16_t>(module->data);
  if (marker != SettingsRecord::expected_marker) {
    return error_of(ErrorCode::ConfigMarkerInvalid, marker);
  }
  if (module->data.size() < min_configuration_length) {
    return error_of(ErrorCode::ConfigTooShort, data_section);
  }
  return module;
}

bool has_cnc_manager(const ConfigEnvironment& environment) {
  constexpr std::uint16_t first_version_with_shared_tables = 0x1000;
  if (environment.motion_framework) return false;
  const auto cnc = get_ncmod_properties_by_name(environment.functions, "yrnc0man");
  return cnc && cnc->version >= first_version_with_shared_tables;
}

/// Copies the module's data, and reads the settings and the interfaces from the copy.
Result<> read_module(const ConfigEnvironment& environment, NcConfig& config) {
  const auto module = find_configuration(environment);
  if (!module) return module.error();

  MutableBytes storage;
  const std::size_t size = module->data.size() + added_record_length;
  if (allocate_array(storage, size) != platform::status::ok) return out_of_memory(size);
  config.module_image = module->properties.image;
  config.data = storage.first(copy_bytes(storage, module->data));
  config.settings = read_settings(config.data);
  config.cnc_present = !config.settings.ignore_cnc && has_cnc_manager(environment);
  return read_interfaces(config, storage);
}

/// The interfaces may run in the NC task class and in one faster class. Each class in use has its
/// own copy of the software drive, and the first copy is always in use.
bool assign_software_task_classes(NcConfig& config) {
  const std::uint8_t nc_class = config.settings.task_class;
  bool uses_nc_class = false;
  std::uint8_t other_class = 0;
  for (InterfaceConfig& interface : config.software) {
    if (interface.node_count == 0) continue;
    if (is_one_of(interface.task_class, 0, nc_class)) {
      interface.task_class = nc_class;
      uses_nc_class = true;
    } else if (interface.task_class > nc_class) {
      log_error(
          formatted("GDV IF TaskClassNumber > %u (NcMan TaskClassNumber) not allowed", nc_class));
      return false;
    } else if (!is_one_of(other_class, 0, interface.task_class)) {
      log_error("Only one GDV IF TaskClassNumber different to NcMan TaskClassNumber allowed");
      return false;
    } else {
      other_class = interface.task_class;
    }
  }
  config.software_task_classes = {uses_nc_class ? nc_class : other_class,
                                  uses_nc_class ? other_class : std::uint8_t{0}};
  return true;
}

}  // namespace

bool InterfaceConfig::has_node(unsigned node) const {
  return std::ranges::find(nodes(), node) != nodes().end();
}

std::span<InterfaceConfig> NcConfig::interfaces(InterfaceKind kind) const {
  if (kind == InterfaceKind::Can) return can;
  return kind == InterfaceKind::Powerlink ? powerlink : software;
}

std::size_t NcConfig::node_count() const {
  std::size_t count = 0;
  for (const auto group : {can, powerlink, software}) {
    for (const InterfaceConfig& interface : group) count += interface.node_count;
  }
  return count;
}

std::uint32_t NcConfig::trace_record_count() const {
  const auto wanted = static_cast<std::int64_t>(node_count() * settings.trace_records_per_node);
  return settings.long_trace_ring ? saturate<std::uint32_t>(wanted)
                                  : saturate<std::uint16_t>(wanted);
}

ConfigOutcome read_nc_cfg(const ConfigEnvironment& environment, NcConfig& config) {
  using enum ConfigOutcome::Status;
  if (const auto read = read_module(environment, config); !read) return {Error, read.error()};

  const auto count = count_nc_obj_depl(environment, config);
  if (!count) return {Error};
  std::span<DeploymentRecord> storage;
  if (allocate_array(storage, *count) != platform::status::ok) {
    return {Error, out_of_memory(*count * sizeof(DeploymentRecord))};
  }
  if (!read_nc_depl(environment, config, storage)) return {Error};

  if (config.node_count() == 0) {
    log_entry(LogNumber::Error, 0, Severity::Warning, "KVX10MAN: No axis configured");
    return {Warning};
  }
  if (!assign_software_task_classes(config)) return {Error};
  complete_interfaces(config);
  return {Done};
}

}  // namespace kvx10::nc
