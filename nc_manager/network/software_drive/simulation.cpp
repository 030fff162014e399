#include "network/drives.hpp"
#include "network/software_drive/interface_builder.hpp"
#include "network/software_drive/records.hpp"

namespace kvx10::nc {
namespace {

constexpr std::size_t simulated_block_size = 1488;

SimulationOrigin origin_of(const NcObj& object) {
  return object.deployment != nullptr ? object.deployment->simulation_origin
                                      : SimulationOrigin::NotGiven;
}

bool has_simulation_attribute(const NcObj* object) {
  return origin_of(*object) != SimulationOrigin::NotGiven;
}

/// What the deployment asks of a channel. A mode set by default gives way to one that is given.
SimulationMode Init_SIM_NcObjDepl(const Channel& channel) {
  SimulationMode mode = SimulationMode::Off;
  for (const NcObj* object : channel.axes()) {
    if (!has_simulation_attribute(object)) continue;
    const SimulationMode wanted = object->deployment->simulation;
    const bool overrides = origin_of(*object) == SimulationOrigin::Attribute;
    if (wanted != SimulationMode::Off && (overrides || mode == SimulationMode::Off)) mode = wanted;
  }
  return mode;
}

SimulationMode mode_of(const NcMod& mod) {
  for (const Channel& channel : mod.channels) {
    const SimulationMode mode = Init_SIM_NcObjDepl(channel);
    if (mode != SimulationMode::Off) return mode;
  }
  return SimulationMode::Off;
}

/// Whether the object's own attribute agrees with its channel.
bool Test_SIM_NcObj(const NcObj& object, SimulationMode mode) {
  return origin_of(object) != SimulationOrigin::Attribute || object.deployment->simulation == mode;
}

void simulate(NcMod& mod, Channel& channel, SimulationMode mode) {
  channel.net.software.simulation_mode = to_underlying(mode);
  for (NcObj* object : channel.axes()) {
    if (Test_SIM_NcObj(*object, mode)) {
      object->axis().simulation.deployed_mode = to_underlying(mode);
    } else {
      mod.pending_error = error_of(ErrorCode::SimulationModeConflict, channel.number + 1U);
    }
  }
}

/// A drive is simulated as a whole or not at all.
void spread_simulation(NcMod& mod, SimulationMode module_mode) {
  for (Channel& channel : mod.channels) {
    if (std::ranges::any_of(channel.axes(), has_simulation_attribute)) {
      const SimulationMode mode = Init_SIM_NcObjDepl(channel);
      if (mode == SimulationMode::Off) {
        mod.pending_error = error_of(ErrorCode::SimulationChannelMissing, channel.number + 1U);
        return;
      }
      simulate(mod, channel, mode);
    } else if (std::ranges::any_of(channel.objects(), &NcObj::deployed)) {
      simulate(mod, channel, module_mode);
    } else if (channel.number == 0) {
      simulate(mod, channel, SimulationMode::Standard);
    }
  }
}

SoftwareInterface simulated_part_of(NcList& list, const InterfaceConfig& bus, MnPresRecord& block) {
  SoftwareInterface interface {
    &bus, &block, simulated_block_size
  };
  for (NcMod& mod : drives_on(list, bus.kind, bus.index)) {
    if (!mod.pending_error.empty()) continue;
    for (Channel& channel : mod.channels) {
      if (channel.net.software.simulation_mode != 0) interface.channels.emplace_back(channel);
    }
  }
  return interface;
}

}  // namespace

bool Init_SIM_NcCfg(NcList& list, std::span<MnPresRecord> blocks) {
  for (NcMod& mod : list.modules) {
    const SimulationMode mode = mode_of(mod);
    if (mode != SimulationMode::Off) spread_simulation(mod, mode);
  }
  std::vector<SoftwareInterface> interfaces;
  for (const InterfaceConfig& bus : list.config.powerlink) {
    SoftwareInterface interface = simulated_part_of(list, bus, blocks[bus.index]);
    if (!interface.channels.empty()) interfaces.push_back(std::move(interface));
  }
  GdvNcCfg& simulation = list.net.software.simulation;
  simulation.task_class = list.task_class;
  simulation.time_us = &list.cycle_time_stamp_us;
  return hand_over_interfaces(simulation, DriveKind::Simulated, interfaces,
                              "SM_malloc SIM_NcCfg memory");
}

}  // namespace kvx10::nc
