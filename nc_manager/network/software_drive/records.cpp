#include "network/software_drive/records.hpp"

#include <string>

#include "core/platform/log.hpp"
#include "core/tasks/installation.hpp"
#include "network/drives.hpp"
#include "network/software_drive/interface_builder.hpp"
#include "network/software_drive/modules.hpp"

namespace kvx10::nc {
namespace {

bool set_task_class(NcList& list, GdvNcCfg& drive, const DriveModule& module,
                    std::uint8_t task_class) {
  log_info(formatted("%s: TaskClassNumber = %u", module.log_name, task_class), nc_software_id);
  drive.task_class = task_class;
  drive.time_us = &list.cycle_time_stamp_us;
  if (task_class != list.task_class) {
    list.net.software.extra_task.drive = &drive;
    drive.time_us = &list.net.software.extra_task.time_us;
  }
  return nc_get_taskclass_info(task_class, drive.cycle_us, drive.tolerance_us) == ErrorCode::None;
}

void copy_software_drive(const NcList& list) {
  if (!list.functions.CopyQxmModuleByName) return;
  log_info("CopyQxModule(kvx10gdv)", list.functions.CopyQxmModuleByName(
                                         first_software_drive.name, second_software_drive.name));
}

std::vector<SoftwareInterface> interfaces_in_class(NcList& list, std::uint8_t task_class,
                                                   std::span<MnPresRecord> blocks) {
  std::vector<SoftwareInterface> interfaces;
  for (const InterfaceConfig& config : list.config.software) {
    if (config.task_class != task_class || config.nodes().empty()) continue;
    SoftwareInterface& interface = interfaces.emplace_back(
        SoftwareInterface{&config, &blocks[config.index], config.memory_size});
    for (NcMod& mod : drives_on(list, config.kind, config.index)) {
      interface.channels.emplace_back(mod.channels.front());
    }
  }
  return interfaces;
}

bool init_drive(NcList& list, GdvNcCfg& drive, const DriveModule& module, std::uint8_t task_class,
                std::span<MnPresRecord> blocks) {
  if (task_class == 0) return true;
  return set_task_class(list, drive, module, task_class) &&
         hand_over_interfaces(drive, DriveKind::Software,
                              interfaces_in_class(list, task_class, blocks),
                              "SM_malloc GDV_NcCfg memory");
}

std::string hardware_variable_of(const NcObj& axis) {
  const DeploymentRecord* deployment = axis.deployment;
  if (deployment == nullptr) return "_HW";
  if (!deployment->hardware_variable.empty()) return std::string{deployment->hardware_variable};
  return std::string{deployment->name} + "_HW";
}

/// A name that was cut would be no variable's, and the axis would silently run without hardware.
void name_hardware_variable(NcMod& mod) {
  const Channel& channel = mod.channels.front();
  auto& field = channel.net.software.config->hardware_variable;
  const std::string name = hardware_variable_of(*channel.axis);
  if (name.size() < field.size()) return set_text(field, name);
  log_error(name, mod.node);
  log_error("Name of AX_HwPv too long", static_cast<std::uint32_t>(field.size() - 1));
  mod.pending_error = error_of(ErrorCode::GdvInitFailed);
}

}  // namespace

bool init_software_drive_records(NcList& list, std::span<MnPresRecord> blocks) {
  NetworkSoftwareDrives& drives = list.net.software;
  const auto [first_class, second_class] = list.config.software_task_classes;
  if (!init_drive(list, drives.first, first_software_drive, first_class, blocks) ||
      !init_drive(list, drives.second, second_software_drive, second_class, blocks)) {
    return false;
  }
  if (second_class != 0) copy_software_drive(list);
  for (NcMod& mod : list.modules) {
    if (mod.cycle().kind == DriveKind::Software) name_hardware_variable(mod);
  }
  return true;
}

}  // namespace kvx10::nc
