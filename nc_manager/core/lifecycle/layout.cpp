#include "core/lifecycle/layout.hpp"

#include <algorithm>

#include <kvx10/platform/anchor.hpp>

#include "core/actions/entries.hpp"
#include "core/lifecycle/phases.hpp"
#include "core/lifecycle/structures.hpp"
#include "core/platform/memory.hpp"
#include "core/records/records.hpp"
#include "core/safety/safety_status.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

constexpr ActionEntries action_entries{3, ncaction_hw, qmc_action_hw};

/// In the order in which a module holds its objects, three of each.
constexpr NcObjectType object_types[] = {NcObjectType::Axis, NcObjectType::VirtualAxis,
                                         NcObjectType::ModulePart};

template <class T>
bool allocate_or_log(std::span<T>& array, std::size_t count) {
  if (allocate_array(array, count) == platform::status::ok) return true;
  log_start_failure(NcStatus::NoMemory, static_cast<std::uint32_t>(count * sizeof(T)));
  return false;
}

void init_object(NcObj& object, NcMod& mod, NcObjectType type, std::size_t channel) {
  object.self = &object;
  object.entries = &action_entries;
  object.nc_mod = &mod;
  object.software_id = nc_software_id;
  object.type = type;
  object.channel = static_cast<std::uint8_t>(channel);
}

void init_extension(NcObj& object, AxisExtension& extension) {
  const NcList& list = object.list();
  object.plcopen = &extension;
  extension.reads_errors = !list.flags.has(ManagerFlag::NoAutomaticErrorRead);
  extension.writes_overrides = !list.flags.has(ManagerFlag::NoAutomaticOverride) &&
                               list.library != LibraryKind::MotionFramework;
}

void init_objects(NcMod& mod) {
  for (std::size_t i = 0; i < NcMod::object_count; ++i) {
    NcObj& object = mod.objects[i];
    init_object(object, mod, object_types[i / max_drive_channels], i % max_drive_channels);
    object.block_commands();
    if (object.is_axis()) init_extension(object, mod.extensions[i]);
    if (i > 0) mod.objects[i - 1].next = &object;
  }
  mod.first_object = mod.objects.data();
}

void init_channels(NcMod& mod) {
  for (std::uint8_t number = 0; number < max_drive_channels; ++number) {
    Channel& channel = mod.channels[number];
    channel.number = number;
    channel.axis = &mod.objects[number];
    channel.virtual_axis = &mod.objects[max_drive_channels + number];
    channel.module_part = &mod.objects[2 * max_drive_channels + number];
    channel.part.normal.requester = channel.part.high_priority.requester = channel.module_part;
  }
}

void init_module(NcMod& mod, NcList& list, const InterfaceConfig& interface, std::uint8_t node) {
  mod.list = &list;
  mod.interface_kind = interface.kind;
  mod.interface_index = static_cast<std::uint8_t>(interface.index);
  mod.node = node;
  mod.library_action = MC_ncaction_hw;
  mod.settings = list.default_settings;
  init_objects(mod);
  init_channels(mod);
}

void add_modules(NcList& list, const InterfaceConfig& interface) {
  for (const std::uint8_t node : interface.nodes()) {
    const std::uint16_t index = list.module_count++;
    NcMod& mod = list.modules[index];
    init_module(mod, list, interface, node);
    mod.index = index;
    if (index > 0) {
      list.modules[index - 1].next = &mod;
    } else {
      list.first_module = &mod;
      init_module(list.pseudo_module, list, interface, node);
    }
  }
}

void deploy_axis(NcObj& object, const DeploymentRecord& record) {
  NcMod& mod = object.mod();
  object.plcopen_disabled = record.plcopen_disabled || record.belongs_to_cnc();
  object.extension().axis_period = static_cast<std::int32_t>(record.modulo.period);
  object.extension().units_factor = record.modulo.factor;
  if (!object.plcopen_disabled) {
    mod.highest_channel = std::max<std::uint8_t>(mod.highest_channel, object.channel + 1);
    mod.list->highest_channel = std::max(mod.list->highest_channel, mod.highest_channel);
  }

  if (object.is_virtual_axis()) {
    object.drive_channel().has_virtual_axis = true;
  } else if (const Result<> read = read_NetworkInit(mod.settings, record); !read) {
    mod.pending_error = read.error();
  }
}

void deploy(NcList& list, DeploymentRecord& record) {
  NcMod* mod = list.find_module(record.interface_kind, record.interface_index, record.node);
  NcObj* object = mod != nullptr ? mod->find_object(record.type, record.channel) : nullptr;
  if (object == nullptr) return;

  record.object = object;
  object->deployment = &record;
  object->deployed = true;
  if (object->is_axis()) deploy_axis(*object, record);
}

KVX10AXIS_typ* variable_of(const NcObj& object) {
  return object.deployment != nullptr ? object.deployment->variable : nullptr;
}

/// An axis uses the application's variable if there is one; all other structures are the manager's.
bool attach_structures(NcMod& mod) {
  const auto variables = std::count_if(mod.axes().begin(), mod.axes().end(), variable_of);
  std::span<KVX10AXIS_typ> own_axes;
  std::span<ModuleStructureArea> parts;
  if (!allocate_or_log(own_axes, mod.axes().size() - static_cast<std::size_t>(variables)) ||
      !allocate_or_log(parts, max_drive_channels)) {
    return false;
  }

  auto next_own_axis = own_axes.begin();
  for (NcObj& object : mod.axes()) {
    KVX10AXIS_typ* variable = variable_of(object);
    attach_structure(object, variable != nullptr ? *variable : *next_own_axis++);
  }
  for (Channel& channel : mod.channels) {
    attach_structure(*channel.module_part, parts[channel.number]);
    channel.module_structure = &parts[channel.number].structure;
    channel.axis->axis().network.configuration = mod.settings.configuration_word();
  }
  return true;
}

void init_trace_objects(NcList& list) {
  pair_trace_object(list.parameter_trace, list.parameter_trace_record, list.pseudo_module, 0);

  init_object(list.network_trace, list.pseudo_module, NcObjectType::NetworkTrace, 0);
  attach_structure(list.network_trace, list.network_trace_structure);
  list.network_trace.enable_commands();
  list.network_trace_structure.trace_on = list.config.settings.trace_at_start;
}

bool list_cnc_objects(NcList& list) {
  const auto is_cnc_axis = [](const DeploymentRecord& record) {
    return record.object != nullptr && record.is_axis() && record.belongs_to_cnc();
  };
  const auto& records = list.config.deployment;
  const auto count = std::count_if(records.begin(), records.end(), is_cnc_axis);
  std::span<KVX10AXIS_typ*> axes;
  if (!allocate_or_log(axes, static_cast<std::size_t>(count))) return false;

  list.cnc_objects.axes = axes.data();
  for (const DeploymentRecord& record : records) {
    if (is_cnc_axis(record)) axes[list.cnc_objects.count++] = &record.object->axis();
  }
  return true;
}

void init_header(NcList& list) {
  const ManagerAttributes attributes = read_depl_nc_man_attr(list.config);
  list.flags = Flags<ManagerFlag>::from_word(attributes.flags);
  list.default_settings = attributes.network_init;
  list.status = {.version = list.version,
                 .startup_error = attributes.error,
                 .configuration = list.config.data.data(),
                 .configuration_length = static_cast<std::uint32_t>(list.config.data.size())};

  list.revision = NcList::current_revision;
  list.tick_us = platform::tick_length_us;
  list.task_class = list.config.settings.task_class;
  for (std::uint8_t number = 1; number <= max_task_class; ++number) {
    TaskClassWork& work = list.tasks.of_class(number);
    work.list = &list;
    work.number = number;
    set_text(work.slot.name, formatted("Kvx10McCycTC%u", number));
  }
}

bool lay_out_modules(NcList& list) {
  const std::size_t count = list.config.node_count();
  std::span<NcObj*> high_priority_storage;
  if (!allocate_or_log(list.modules, count) ||
      !allocate_or_log(high_priority_storage, count * max_drive_channels)) {
    return false;
  }
  list.high_priority.parts = NcFifo<NcObj*>{high_priority_storage};

  for (const InterfaceConfig& interface : list.config.powerlink) add_modules(list, interface);
  for (const InterfaceConfig& interface : list.config.software) add_modules(list, interface);
  // The parameter-trace object counts, the network-trace object does not.
  list.object_count = static_cast<std::uint16_t>(count * NcMod::object_count + 1);

  for (DeploymentRecord& record : list.config.deployment) deploy(list, record);
  return std::all_of(list.modules.begin(), list.modules.end(), attach_structures);
}

}  // namespace

void pair_trace_object(NcObj& object, ParTraceRecord& record, NcMod& mod, std::uint8_t channel) {
  init_object(object, mod, NcObjectType::ParameterTrace, channel);
  attach_structure(object, record.shared);
  object.enable_commands();
  record.error_target = &object;
}

bool nc_list_init(NcList& list) {
  init_header(list);
  if (!lay_out_modules(list) || !list_cnc_objects(list)) return false;
  init_trace_objects(list);
  if (!init_net_trace(list)) return false;
  list.status.network_trace = list.net_trace.buffer().data();

  if (list.config.settings.init_mode != NetworkInitMode::OnRequest) {
    list.state = GlobalState::FirstInit;
    list.network_trace_structure.phase = NetPhase::Waiting;
  }
  return true;
}

void nc_obj_init_after_read_initpar_mod(NcList& list) {
  for (NcMod& mod : list.modules) {
    for (NcObj& object : mod.axes()) {
      ControllerSetup& setup = object.axis().setup.controller;
      setup.maximum_current_percent = 25.0F;
      setup.maximum_speed_percent = 50.0F;
      setup.maximum_lag_error = 2000.0F;
    }
  }
}

}  // namespace kvx10::nc
