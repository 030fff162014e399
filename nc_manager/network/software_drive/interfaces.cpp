#include "network/software_drive/interfaces.hpp"

#include <algorithm>

#include <kvx10/platform/anchor.hpp>

#include "core/config/module_search.hpp"
#include "core/platform/log.hpp"
#include "core/tasks/installation.hpp"
#include "core/trace/net_trace.hpp"
#include "network/coupling/broadcast_block.hpp"
#include "network/drives.hpp"
#include "network/powerlink/data_points.hpp"
#include "network/software_drive/extra_task.hpp"
#include "network/software_drive/modules.hpp"
#include "network/startup/identification.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint32_t default_acyclic_timeout_cycles = 10;
constexpr std::uint32_t min_acyclic_timeout_ticks = 3;
constexpr std::uint32_t default_cyclic_timeout_cycles = 20;
constexpr std::uint32_t network_delay_cycles = 2;

void set_timeouts(NcMod& mod, const GdvNcCfg& drive) {
  using platform::tick_length_us;
  const std::uint32_t acyclic_us = drive.timeout_acyc_resp_usec != 0
                                       ? drive.timeout_acyc_resp_usec
                                       : default_acyclic_timeout_cycles * drive.cycle_us;
  const std::uint32_t ticks = std::max(acyclic_us / tick_length_us, min_acyclic_timeout_ticks);
  const std::uint32_t cyclic_cycles = drive.timeout_cyc_resp_usec != 0
                                          ? drive.timeout_cyc_resp_usec / drive.cycle_us
                                          : default_cyclic_timeout_cycles;
  // These are cycles of the drive, and the channels count those of the NC task.
  const std::uint32_t nc_cycles_each = ceil_div(drive.cycle_us, mod.cycle_us);
  mod.acyclic.timeout = ticks * tick_length_us / drive.cycle_us * nc_cycles_each;
  mod.cyclic_timeout = cyclic_cycles * nc_cycles_each;
  mod.watchdog.limit = network_delay_cycles;
}

/// The library gets more room than the frames have.
void init_GDV_Node_CycUsDrv(const NcMod& mod, Channel& channel) {
  SoftwareChannel& software = channel.net.software;
  if (software.config == nullptr) return;
  if (mod.cyclic_data[channel.number].requested) {
    software.config->data_to_drive = software.data_to_drive;
    software.config->data_from_drive = software.data_from_drive;
  } else {
    software.config->data_to_drive = channel.to_drive.user_data;
    software.config->data_from_drive = channel.from_drive.user_data;
  }
}

void trace_interface(NcMod& first, const GdvNcCfg& drive) {
  if (first.cycle().kind == DriveKind::Software &&
      first.list->net.software.extra_task.drive != nullptr) {
    trace_module_info(first, TraceInfo::TaskClass, drive.task_class);
    trace_module_info(first, TraceInfo::CycleTime, drive.cycle_us);
    trace_module_info(first, TraceInfo::MaxCycleTime, drive.tolerance_us);
  }
  trace_module_info(first, TraceInfo::WideSlots, first.net.block->wide_slots);
}

/// `drives` are those of the interface, of which there is at least one.
void GDV_IF_Init(const GdvNcCfg& drive, const GdvIfCfg& interface, const Drives& drives) {
  NcMod& first = drives.front();
  first.net.block->order = first.list->net.coupling.next_order++;
  for (NcMod& mod : drives) {
    set_timeouts(mod, drive);
    for (Channel& channel : mod.channels) init_GDV_Node_CycUsDrv(mod, channel);
  }
  trace_interface(first, drive);
  nc_virt_if_init_MN_PRes(*first.net.block, drive, interface.memory);
}

Result<> GDV_CallStartFunction(GdvNcCfg& drive, const DriveModule& module) {
  if (drive.start == nullptr) {
    log_error(formatted("%s StartFunction missing", module.log_name));
    return ErrorCode::GdvInitFailed;
  }
  const std::int32_t status = drive.start(&drive);
  if (status == 0) return {};
  log_error(formatted("%s StartFunction error", module.log_name),
            static_cast<std::uint32_t>(status));
  return ErrorCode::GdvInitFailed;
}

std::optional<std::uintptr_t> code_address(const NcList& list, const DriveModule& module) {
  const auto stored = get_ncmod_properties_by_name(list.functions, module.name);
  Bytes code;
  if (!stored || platform::MO_read(stored->image, platform::code_section, code) != 0) {
    return std::nullopt;
  }
  return reinterpret_cast<std::uintptr_t>(code.data());
}

/// The copy's init entry never runs, as it would take the first record for its own. Its start
/// function lies where the original has its own.
void find_start_function_of_copy(NcList& list) {
  NetworkSoftwareDrives& drives = list.net.software;
  const auto original = code_address(list, first_software_drive);
  const auto copy = code_address(list, second_software_drive);
  if (!original || !copy || drives.first.start == nullptr) return;
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(drives.first.start) - *original;
  drives.second.start = reinterpret_cast<GdvNcCfg::StartFunction>(*copy + offset);
}

Result<> start(NcList& list, GdvNcCfg& drive, const DriveModule& module, const Drives& drives) {
  const auto stored = get_ncmod_properties_by_name(list.functions, module.name);
  if (!stored) {
    if (&module == &second_software_drive) log_error("Library kvx10gdv2 does not exist");
    return module.missing;
  }
  if (&drive == list.net.software.extra_task.drive) {
    if (const Result<> installed = extra_GDV_task_install(list); !installed) return installed;
  }
  for (const GdvIfCfg& interface : drive.interfaces) {
    GDV_IF_Init(drive, interface, drives_where(drives, [&](const NcMod& mod) {
                  return mod.interface_index == interface.interface_number;
                }));
  }
  if (const Result<> started = GDV_CallStartFunction(drive, module); !started) return started;
  for (NcMod& mod : drives) {
    if (!has_failed(mod)) GDV_Node_InitNcSysModDat(mod, stored->version, stored->image);
  }
  return {};
}

void start_if_needed(NcList& list, GdvNcCfg& drive, const DriveModule& module) {
  const Drives drives = drives_where(
      list.modules, [&](const NcMod& mod) { return mod.net.software_drive == &drive; });
  if (!drives.empty()) drop_on_failure(drives, start(list, drive, module, drives));
}

void offer_cyclic_data(const NcMod& mod, Channel& channel, ChannelCyclicData& data) {
  if (mod.software_task_class != mod.list->task_class) data.task_class = mod.software_task_class;
  offer_point(data.monitor, mutable_bytes_of(channel.from_drive.monitor));
  offer_point(data.drive_to_drive, mutable_bytes_of(channel.from_drive.drive_to_drive));
  if (!data.requested) return;
  offer_point(data.to_drive, channel.net.software.config->data_to_drive);
  offer_point(data.from_drive, channel.net.software.config->data_from_drive);
}

}  // namespace

void GDV_NcCfg_SpecialPar_Info(const NcList& list) {
  const auto warn = [](const char* text, std::uint32_t timeout_us) {
    if (timeout_us != 0) log_warning(text, timeout_us);
  };
  const NetworkSoftwareDrives& drives = list.net.software;
  warn("GDV CFG timeout_acyc_resp_usec", drives.first.timeout_acyc_resp_usec);
  warn("GDV CFG timeout_cyc_resp_usec", drives.first.timeout_cyc_resp_usec);
  warn("SIM CFG timeout_acyc_resp_usec", drives.simulation.timeout_acyc_resp_usec);
  warn("SIM CFG timeout_cyc_resp_usec", drives.simulation.timeout_cyc_resp_usec);
}

void start_software_drives(NcList& list) {
  NetworkSoftwareDrives& drives = list.net.software;
  if (drives.second.axis_count != 0) find_start_function_of_copy(list);
  drives.simulation.cycle_us = list.cycle_us;
  drives.simulation.tolerance_us = list.max_cycle_us;

  start_if_needed(list, drives.first, first_software_drive);
  start_if_needed(list, drives.second, second_software_drive);
  start_if_needed(list, drives.simulation, drive_simulation);
}

Result<> connect_software_channels(NcMod& mod) {
  mod.network_cycle_us = mod.net.software_drive->cycle_us;
  mod.multiplex_factor = 1;
  if (mod.cycle().phase < NetPhase::StartingSystem) return {};

  for (Channel& channel : mod.channels) {
    if (channel.net.software.config == nullptr) continue;
    ChannelCyclicData& data = mod.cyclic_data[channel.number];
    ErrorRecord error;
    if (mod.cycle().kind == DriveKind::Simulated &&
        !init_mc_taskclass_function(mod, channel.number, error, data.task_class)) {
      return error;
    }
    offer_cyclic_data(mod, channel, data);
  }
  return {};
}

}  // namespace kvx10::nc
