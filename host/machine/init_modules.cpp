// INIT parameter modules, made from the difference between an axis's parameters and the presets.

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

#include "machine/writers.hpp"

namespace kvx10::host {
namespace {

struct Range {
  std::size_t begin;
  std::size_t end;
};

#define KVX10_AXIS_RANGE(first, behind) \
  Range { offsetof(KVX10AXIS_typ, first), offsetof(KVX10AXIS_typ, behind) }

/// What a complete module holds: the parameters, without the status bytes between them.
constexpr std::array parameter_ranges{
    KVX10_AXIS_RANGE(simulation.model, initialised),
    KVX10_AXIS_RANGE(inputs.configuration, inputs.forced_value),
    KVX10_AXIS_RANGE(encoder.count_direction, limits),
    KVX10_AXIS_RANGE(limits.maximum, controller),
    KVX10_AXIS_RANGE(controller.mode, movement),
    KVX10_AXIS_RANGE(stop.index, homing),
    KVX10_AXIS_RANGE(homing.position, basis),
    KVX10_AXIS_RANGE(basis.parameters, basis.trigger_stop),
};

#undef KVX10_AXIS_RANGE

/// The parameters that the NC manager sets before it applies a module.
KVX10AXIS_typ presets(NcObjectType type) {
  const bool is_real = type == NcObjectType::Axis;
  KVX10AXIS_typ axis{};
  axis.controller.mode = is_real ? controller_mode::position : 0;
  axis.basis.override = {Override::full, Override::full};
  for (StopConfiguration& stop : axis.stop.configurations) {
    stop = is_real ? StopConfiguration{20, 1} : StopConfiguration{10, 0};
  }
  axis.setup.controller.sub_mode = 34;
  return axis;
}

/// Which bytes of the structure go into the module.
std::array<bool, sizeof(KVX10AXIS_typ)> select_bytes(const AxisDescription& axis) {
  constexpr std::size_t word = 4;
  const KVX10AXIS_typ preset = presets(axis.type);
  std::array<bool, sizeof preset> selected{};
  // Whole words, so that a value saved into the module later finds room for all its bytes.
  for (std::size_t at = 0; at < sizeof preset; at += word) {
    const bool differs = load_le<std::uint32_t>(bytes_of(axis.parameters), at) !=
                         load_le<std::uint32_t>(bytes_of(preset), at);
    std::fill_n(selected.begin() + at, word, differs);
  }
  if (axis.complete_init_module) {
    for (const auto [begin, end] : parameter_ranges) {
      std::fill(selected.begin() + begin, selected.begin() + end, true);
    }
  }
  // The controller's mode shares its word with bytes that the drive reports.
  std::fill(selected.begin() + offsetof(KVX10AXIS_typ, controller),
            selected.begin() + offsetof(KVX10AXIS_typ, controller.mode), false);
  return selected;
}

InitParameters init_parameters_of(const AxisDescription& axis) {
  const auto selected = select_bytes(axis);
  InitParameters module{.type = axis.type};
  for (std::size_t at = 0; at < selected.size(); ++at) {
    if (!selected[at]) continue;
    if (at == 0 || !selected[at - 1]) module.blocks.push_back({static_cast<std::uint16_t>(at)});
    module.blocks.back().data.push_back(bytes_of(axis.parameters)[at]);
  }
  return module;
}

class InitModules {
 public:
  /// Adds the module unless an equal one is there; false when the name stands for another.
  bool add(const std::string& name, const InitParameters& parameters) {
    ModuleBytes module = make_init_module(name, parameters);
    const auto known = std::ranges::find(names_, name);
    if (known != names_.end()) return modules[known - names_.begin()] == module;
    names_.push_back(name);
    modules.push_back(std::move(module));
    return true;
  }

  std::string add_under_any_name(const InitParameters& parameters) {
    std::string name = "axinit";
    for (unsigned number = 2; !add(name, parameters); ++number) {
      name = "axinit" + std::to_string(number);
    }
    return name;
  }

  std::vector<ModuleBytes> modules;

 private:
  std::vector<std::string> names_;
};

}  // namespace

KVX10AXIS_typ default_axis_parameters(NcObjectType type) {
  constexpr std::uint16_t high = input_config::active_high;
  KVX10AXIS_typ axis = presets(type);
  axis.inputs.configuration = {high, high, high, high, high};
  axis.encoder.units = 10'000;
  axis.encoder.revolutions = 1;
  axis.limits.maximum = {1e5F, 1e5F, 1e6F, 1e6F, 1e6F, 1e6F};
  axis.limits.positive_software_end = 8'000'000;
  axis.limits.negative_software_end = -8'000'000;
  axis.limits.lag_error_warning = 1000;
  axis.limits.lag_error_stop = 1000;
  axis.limits.acceleration_stop = 1e30F;
  axis.stop.quickstop_ramp = 20;
  axis.stop.drive_error_ramp = 20;
  axis.basis.parameters = {1e4F, 1e4F, 5e4F, 5e4F, 5e4F, 5e4F};
  return axis;
}

std::vector<ModuleBytes> write_init_modules(Machine& machine) {
  InitModules written;
  for (const AxisDescription& axis : machine.axes) {
    if (!axis.init_module || axis.init_module->empty()) continue;
    if (!written.add(*axis.init_module, init_parameters_of(axis))) {
      throw std::invalid_argument{"axis \"" + axis.name + "\", init_module: another axis has " +
                                  "other parameters under the name \"" + *axis.init_module + '"'};
    }
  }
  for (AxisDescription& axis : machine.axes) {
    if (!axis.init_module) axis.init_module = written.add_under_any_name(init_parameters_of(axis));
  }
  return std::move(written.modules);
}

}  // namespace kvx10::host
