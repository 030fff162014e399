/*
 * Builds the manager's configuration from the configuration module and the deployment records. The
 * module is found and checked first, then copied, and settings and interfaces are read from the
 * copy. The deployment follows, and only then are nodes counted, task classes assigned to the
 * software drives and the interfaces completed. The later steps rely on the earlier ones, so their
 * order has to stay. The first failure ends the reading, while a configuration without any node
 * gives only a warning.
 */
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

// The codes are matched by position, so their order must follow the members of SearchErrors.
constexpr SearchErrors configuration_errors{
    ErrorCode::ConfigMissing,        ErrorCode::ConfigNotDataModule,  ErrorCode::ConfigWrongType,
    ErrorCode::ConfigTypeUnreadable, ErrorCode::ConfigDataUnreadable, ErrorCode::ConfigEmpty};

constexpr std::uint16_t expected_marker = 0xFFFE;
// The segment length follows the marker and the trace record count, which take two bytes each. It
// must move along if read_settings changes what it reads before it.
constexpr std::size_t max_segment_length_offset = 4;
constexpr std::uint16_t ignore_cnc_option = 0x1;

/// The settings at the start of the module's data, one field after the other. A switch is on unless
/// it is 0. The shortest segment length is written back, for those that read the copy.
NcSettings read_settings(MutableBytes data) {
  // The reader advances with each field, so the order of the statements below is the layout of the
  // data. Swapping two of them, or dropping a skip, shifts everything that follows.
  ByteReader record{data};
  const auto on = [&record] { return record.byte() != 0; };
  NcSettings settings;
  record.skip(sizeof expected_marker);
  settings.trace_records_per_node = record.le<std::uint16_t>();
  settings.max_segment_length =
      std::max<std::uint16_t>(record.le<std::uint16_t>(), AcycFrame::max_data_size);
  // A task class of 0 is raised to 1.
  settings.task_class = std::max<std::uint8_t>(record.byte(), 1);
  // Unlike the other switches, this one is on only for exactly 1; a 2 here means off.
  settings.link_variables = record.byte() == 1;
  settings.reset_after_download = on();
  settings.report_boot_delays = on();
  settings.import_safety_logbook = on();
  record.skip(1);
  settings.init_mode = NetworkInitMode{record.byte()};
  settings.automatic_init = on();
  settings.broadcast_download = on();
  settings.live_sign = on();
  settings.allow_reserved_par_ids = on();
  settings.trace_action_calls = on();
  settings.trace_at_start = on();
  settings.long_trace_ring = on();
  settings.parallel_cam_transfer = on();
  settings.cam_transfer_task_class = record.byte();
  record.skip(sizeof(std::uint16_t));
  // This word stands at offset 24, so the settings take up 26 bytes in all. Only the lowest bit
  // counts here.
  settings.ignore_cnc = (record.le<std::uint16_t>() & ignore_cnc_option) != 0;

  // Writes to the data it was given, which is why the caller passes the copy and not the module
  // itself.
  store_le(data, max_segment_length_offset, settings.max_segment_length);
  return settings;
}

// Accepts the module only if version, marker and length all fit, in that order. The first mismatch
// decides which error is returned.
Result<NcDataModule> find_configuration(const ConfigEnvironment& environment) {
  const auto module = search_nc_mod(environment.functions, "kvx10cfg", NcModuleType::Configuration,
                                    configuration_errors);
  if (!module) return module;
  if (!versions_match(module->properties.version, environment.manager_version)) {
    return ErrorCode::ConfigVersion;
  }
  const auto marker = load_le<std::uint16_t>(module->data);
  if (marker != expected_marker) {
    // Carries the marker that was found, so the error shows what stood there instead.
    return error_of(ErrorCode::ConfigMarkerInvalid, marker);
  }
  if (module->data.size() < min_configuration_length) {
    return error_of(ErrorCode::ConfigTooShort, data_section);
  }
  return module;
}

// False with the motion framework, without looking for the module at all. A module that is absent
// or older than the required version counts as no CNC manager.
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
  // Leaves room behind the copy for a record that may be added. read_interfaces therefore receives
  // the whole storage, while `config.data` covers just the copied bytes.
  const std::size_t size = module->data.size() + added_record_length;
  if (allocate_array(storage, size) != platform::status::ok) return out_of_memory(size);
  config.module_image = module->properties.image;
  config.data = storage.first(copy_bytes(storage, module->data));
  config.settings = read_settings(config.data);
  // Needs the settings, so it has to follow read_settings. The search is skipped if the CNC is to
  // be ignored.
  config.cnc_present = !config.settings.ignore_cnc && has_cnc_manager(environment);
  return read_interfaces(config, storage);
}

/// The interfaces may run in the NC task class and in one faster class. Each class in use has its
/// own copy of the software drive, and the first copy is always in use.
bool assign_software_task_classes(NcConfig& config) {
  // With NC class 4, interfaces in classes 0, 4 and 2 give {4, 2}, as 0 stands for the NC class.
  // If all of them are in class 2 the result is {2, 0}. Classes 2 and 3 together fail, and so does
  // class 5, which is above the NC class.
  const std::uint8_t nc_class = config.settings.task_class;
  bool uses_nc_class = false;
  std::uint8_t other_class = 0;
  for (InterfaceConfig& interface : config.software) {
    // An interface without nodes keeps its class and cannot cause a failure.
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
  // The class in use moves to the front, so the second place is 0 unless two classes are needed.
  // Without any software nodes both are 0.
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
  // Every kind other than CAN and POWERLINK gets the software interfaces.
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
  // The product is limited, not cut off. Ten nodes with 7000 records each want 70000, which a long
  // ring grants, while a short one gets 65535.
  const auto wanted = static_cast<std::int64_t>(node_count() * settings.trace_records_per_node);
  return settings.long_trace_ring ? saturate<std::uint32_t>(wanted)
                                  : saturate<std::uint16_t>(wanted);
}

ConfigOutcome read_nc_cfg(const ConfigEnvironment& environment, NcConfig& config) {
  using enum ConfigOutcome::Status;
  if (const auto read = read_module(environment, config); !read) return {Error, read.error()};

  // Counts first, so that the storage can be allocated in the exact size before the records are
  // read into it.
  const auto count = count_nc_obj_depl(environment, config);
  if (!count) return {Error};
  std::span<DeploymentRecord> storage;
  if (allocate_array(storage, *count) != platform::status::ok) {
    return {Error, out_of_memory(*count * sizeof(DeploymentRecord))};
  }
  if (!read_nc_depl(environment, config, storage)) return {Error};

  // Ends before the task classes are assigned and the interfaces completed, so after a warning
  // those parts of the configuration are not filled in.
  if (config.node_count() == 0) {
    log_entry(LogNumber::Error, 0, Severity::Warning, "KVX10MAN: No axis configured");
    return {Warning};
  }
  // Has to wait for the deployment, as it skips interfaces by their node count.
  if (!assign_software_task_classes(config)) return {Error};
  complete_interfaces(config);
  return {Done};
}

}  // namespace kvx10::nc
