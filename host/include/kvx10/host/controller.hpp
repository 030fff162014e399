// A controller for Linux that runs a `Machine` on virtual time.
//
//     host::Controller plc{machine};
//     plc.add_program(TaskClass{1}, [&] { MC_Power(&power); });
//     plc.run_until([&] { return power.Status; }, 5s);
//
// Time passes only inside the `run_…` functions. Between them the caller may use every platform
// function and function block directly; one that waits lets the controller run meanwhile. There is
// one controller in a process at a time, used from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kvx10/export.hpp>
#include <kvx10/host/emulated_drive.hpp>
#include <kvx10/host/machine.hpp>
#include <kvx10/host/powerlink_bus.hpp>
#include <kvx10/platform/logger.hpp>
#include <kvx10/platform/task_classes.hpp>

namespace kvx10::host {

struct LogEntry {
  Duration time{};
  std::uint16_t number = 0;
  std::uint32_t info = 0;
  platform::Severity severity = platform::Severity::Information;
  std::string text;
};

KVX10_EXPORT std::ostream& operator<<(std::ostream& out, const LogEntry& entry);

/// Which calls of a platform function fail, counted from now.
struct CallFault {
  unsigned nth = 1;
  unsigned times = 1;  ///< Or `forever`.

  /// A function that returns a handle instead of a status returns `None`.
  platform::Status status = platform::status::device_error;
};

struct MemoryUse {
  std::size_t bytes = 0;        ///< Taken from the platform's pools and not given back.
  std::size_t allocations = 0;  ///< Since power-on.
};

enum class Start : std::uint8_t {
  Everything,
  PlatformOnly,  ///< The libraries wait for `start_libraries`, so that faults can be set up first.
};

class KVX10_EXPORT Controller {
 public:
  /// Powers on and runs the libraries' init entries. Throws `std::invalid_argument` for a machine
  /// that cannot work, and `std::runtime_error` when a library cannot be loaded.
  explicit Controller(const Machine& machine, Start start = Start::Everything);
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;
  ~Controller();

  // Power ----------------------------------------------------------------------------------------

  void start_libraries();

  /// Runs the exit entries while the platform stays up.
  void stop_libraries();

  /// Switches the whole machine off and on. Stored modules, files, retained variables, the plants
  /// and the drives' flash memories stay, and so do the programs and whatever a test has set up.
  void restart(Start start = Start::Everything);

  // Programs and time ----------------------------------------------------------------------------

  /// Runs `program` in every cycle of the class, after those added before it. An exception from
  /// it leaves through the `run_…` call.
  platform::ProgramId add_program(TaskClass task_class, std::function<void()> program);

  /// Runs `observer` at the end of every cycle of the class, after every program, however late
  /// that was added: it sees what the cycle has done and should change nothing. `remove_program`
  /// removes it.
  platform::ProgramId add_observer(TaskClass task_class, std::function<void()> observer);
  void remove_program(platform::ProgramId program);

  /// The time since power-on. A class's first cycle begins one cycle time after it.
  [[nodiscard]] Duration now() const;

  void run_for(Duration duration);

  /// Runs so many cycles of the NC task class.
  void run_cycles(std::size_t count = 1);

  /// Runs until `done` holds, and asks it whenever all tasks wait. False after `timeout`.
  bool run_until(const std::function<bool()>& done, Duration timeout);

  /// Runs until the drive of every axis of the machine is in its running phase.
  bool run_until_axes_ready(Duration timeout = std::chrono::seconds{60});

  // The logger -----------------------------------------------------------------------------------

  /// The entries since power-on, the oldest first.
  [[nodiscard]] const std::vector<LogEntry>& log() const;

  /// The first entry whose text contains `text`, or that has this number; null without one.
  [[nodiscard]] const LogEntry* logged(std::string_view text) const;
  [[nodiscard]] const LogEntry* logged(std::uint16_t number) const;

  /// The whole logger, a line for each entry.
  [[nodiscard]] std::string log_text() const;

  /// Writes into one of `Machine::logbooks`, as its owner would.
  void write_logbook(const std::string& logbook, std::uint32_t event_id, Bytes fixed_part,
                     const std::string& text);

  /// Removes every entry of one of `Machine::logbooks`; the next entry has the index 1 again.
  void clear_logbook(const std::string& logbook);

  /// The profiler's latest user events, the oldest first.
  [[nodiscard]] std::vector<std::uint32_t> user_events() const;

  // Modules and memory ---------------------------------------------------------------------------

  /// Stores a module, in the place of one with the same name.
  platform::DataObjectId install_module(const ModuleBytes& module);

  [[nodiscard]] std::optional<ModuleView> module(std::string_view name) const;
  [[nodiscard]] std::vector<ModuleView> modules() const;

  [[nodiscard]] MemoryUse memory_use() const;

  // POWERLINK ------------------------------------------------------------------------------------

  /// Both throw `std::invalid_argument` for what the machine does not have.
  [[nodiscard]] PowerlinkBus& bus(std::string_view name = default_interface);
  [[nodiscard]] EmulatedDrive& drive(unsigned node, std::string_view bus_name = default_interface);

  [[nodiscard]] const std::vector<HardwareEntry>& hardware_tree() const;

  // Faults ---------------------------------------------------------------------------------------

  /// Makes both look-ups miss a function.
  void hide_symbol(std::string_view name);

  /// Offers a function by name, as a further library would.
  template <class Signature>
  void export_symbol(const platform::Symbol<Signature>& symbol,
                     std::type_identity_t<Signature>* function) {
    export_symbol(symbol.name, reinterpret_cast<platform::AnyFunction>(function));
  }
  void export_symbol(std::string_view name, platform::AnyFunction function);

  /// Makes calls of the platform function of this name fail without any effect.
  void fail_call(std::string_view function, CallFault fault = {});

  /// Likewise for the calls of `plAction` with one code.
  void fail_action(platform::PlActionCode code, CallFault fault = {});

  /// Counts the calls of every platform function from now on, such as those of a start-up, so that
  /// a test can fail each of them in turn: `fail_call(function, {.nth = n})`.
  void count_calls();
  /// The calls since `count_calls`, with or without the leading underscore of the name.
  [[nodiscard]] unsigned calls(std::string_view function) const;

 private:
  class Implementation;
  std::unique_ptr<Implementation> self_;
};

}  // namespace kvx10::host
