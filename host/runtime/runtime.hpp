// The controller's state in its two lifetimes, and the way from a platform function to it.
#pragma once

#include <list>

#include <kvx10/host/machine.hpp>
#include <kvx10/platform/anchor.hpp>

#include "kernel/io_scheduler.hpp"
#include "kernel/memory.hpp"
#include "kernel/objects.hpp"
#include "kernel/scheduler.hpp"
#include "kernel/task_classes.hpp"
#include "modules/store.hpp"
#include "powerlink/stack.hpp"
#include "runtime/faults.hpp"
#include "runtime/files.hpp"
#include "runtime/loader.hpp"
#include "runtime/logger.hpp"
#include "runtime/symbols.hpp"

namespace kvx10::host {

/// What is there whether the power is on or not.
struct Cabinet {
  /// Throws `std::invalid_argument` for a machine that cannot work.
  explicit Cabinet(const Machine& description);
  Cabinet(const Cabinet&) = delete;
  Cabinet& operator=(const Cabinet&) = delete;
  ~Cabinet();

  Machine machine;  ///< Completed: it lists every task class, interface, drive and variable.
  ModuleStore modules;
  std::list<Bus> buses;
  SymbolRegistry symbols;
  CallFaults faults;
};

/// What exists from power-on to power-off. At most one of these exists at a time.
struct Runtime {
  explicit Runtime(Cabinet& installed);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  Cabinet& cabinet;
  platform::RpsAnchor anchor;
  MemoryPool memory;
  Scheduler scheduler;
  KernelObjects objects;
  TaskClasses task_classes;
  IoScheduler io;
  Logger logger;
  FileDevices files;
  PowerlinkStack powerlink;
  Loader loader;

  static inline Runtime* powered = nullptr;
  /// `powered` while no test counts calls or injects faults, else null: a call that a test may
  /// watch tests this alone, and takes the way through `injected_fault` and `runtime` when it is
  /// null.
  static inline Runtime* unwatched = nullptr;
  /// To be called whenever `powered` changes or the watching of calls begins or ends.
  static void follow_watching() { unwatched = calls_are_watched() ? nullptr : powered; }
};

[[noreturn]] void abort_without_controller();

/// The runtime that platform functions work on. Calling one without a controller ends the process.
inline Runtime& runtime() {
  if (Runtime::powered == nullptr) [[unlikely]] {
    abort_without_controller();
  }
  return *Runtime::powered;
}

}  // namespace kvx10::host
