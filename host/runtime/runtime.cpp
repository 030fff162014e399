/*
 * Builds and takes down the controller's state and offers the platform functions that read it
 * directly. A `Cabinet` completes the machine's description and fills the module store. A
 * `Runtime` is then built on it, and platform functions can be called from the moment it sets
 * `powered` until its destructor clears that again. No library is loaded here: that is left to
 * `Loader::start`.
 */
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <kvx10/platform/process_variables.hpp>

#include "machine/completion.hpp"
#include "powerlink/bus.hpp"

namespace kvx10::host {
namespace {

/// A plant's variables mirror hardware, which a restart does not reset.
void declare_plant_variables(Machine& machine) {
  for (const AxisDescription& axis : machine.axes) {
    if (!axis.plant) continue;
    for (Variable& variable : axis.plant->connect(hardware_variable_of(axis))) {
      variable.retention = Retention::Retained;
      machine.variables.push_back(std::move(variable));
    }
  }
}

}  // namespace

Cabinet::Cabinet(const Machine& description) : machine{completed(description)} {
  declare_plant_variables(machine);
  for (const char* name : Loader::library_names()) {
    // Without its module in the store a library is not loaded by `Loader::start` either.
    if (machine.omitted_modules.contains(name)) continue;
    const auto version = machine.library_versions.find(name);
    const bool given = version != machine.library_versions.end();
    modules.put(make_library_module(name, given ? version->second : package_version));
  }
  for (ModuleBytes& module : description.data_modules()) modules.put(std::move(module));
  for (const BusDescription& bus : machine.buses) buses.emplace_back(bus);
}

Cabinet::~Cabinet() = default;

// Members are set up in the order of their declaration: the scheduler has to stand before the task
// classes, the I/O scheduler and Powerlink, which take it, and `io` before `powerlink`.
Runtime::Runtime(Cabinet& installed)
    : cabinet{installed},
      anchor{.runtime_version = cabinet.machine.platform.runtime_version,
             .target_kind = cabinet.machine.platform.target_kind,
             .start_suppressed = cabinet.machine.platform.start_suppressed},
      task_classes{cabinet.machine, scheduler},
      io{cabinet.machine.platform.tick, scheduler},
      logger{cabinet.machine.logbooks},
      files{cabinet.machine.file_devices},
      powerlink{cabinet.buses, scheduler, io},
      loader{cabinet.modules} {
  scheduler.count_ticks_in(anchor.tick_counter);
  for (const AxisDescription& axis : cabinet.machine.axes) {
    if (!axis.plant) continue;
    const TaskClass drive_class = task_class_of(cabinet.machine, axis);
    // The completed machine lists every task class, so the one of the drive is found.
    task_classes.find(drive_class.number)->add_plant(*axis.plant);
  }
  // Comes last, when all members that platform functions may use are ready.
  powered = this;
  follow_watching();
}

// A task's stack is unwound by the libraries' code and may use their memory, so the order matters.
Runtime::~Runtime() {
  loader.stop();
  scheduler.delete_all_tasks();
  loader.unload();
  cabinet.modules.power_off();
  // Not earlier: the exit entries, and the loader's warning about a missing one, still need
  // `runtime()`.
  powered = nullptr;
  follow_watching();
}

void abort_without_controller() {
  // The logger is part of the runtime, so only stderr is left for the message.
  std::fputs("kvx10: a platform function was called without a host::Controller\n", stderr);
  std::abort();
}

}  // namespace kvx10::host

namespace kvx10::platform {

RpsAnchor* GetRpsAnchorAddress(std::uint8_t processor) {
  // The anchor is a member of the runtime, so the pointer is good only until power-off.
  return processor == 0 ? &host::runtime().anchor : nullptr;
}

Status PVx_access(const char* name, ProcessVariable& variable) {
  // Cleared first, so that a failed look-up leaves no old address in it.
  variable = {};
  if (const Status fault = host::injected_fault(__func__)) return fault;
  if (name == nullptr) return status::invalid_name;
  const auto& declared = host::runtime().cabinet.machine.variables;
  const auto found = std::ranges::find(declared, std::string_view{name}, &host::Variable::name);
  if (found == declared.end()) return status::variable_not_found;
  variable = {found->address, static_cast<std::uint32_t>(found->size),
              static_cast<std::uint32_t>(found->element_count)};
  return status::ok;
}

}  // namespace kvx10::platform
