/*
 * Runs a described machine as a controller whose power can be switched off and on. What outlasts a
 * restart, namely the cabinet, the programs and the initial values of variables, is kept apart
 * from the Runtime, which is destroyed and built anew over the cabinet. The public methods forward
 * to one of the two: programs, time and the log go through the runtime, while modules, buses,
 * symbols and faults belong to the cabinet. A second controller is refused while one is powered.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

#include <kvx10/host/controller.hpp>

#include "powerlink/bus.hpp"
#include "runtime/runtime.hpp"

namespace kvx10::host {

class Controller::Implementation {
 public:
  explicit Implementation(const Machine& machine) : cabinet{machine} {
    // The values are saved before the Runtime exists, so no program has changed them yet. Retained
    // variables are skipped and therefore keep their contents over a restart.
    for (const Variable& variable : cabinet.machine.variables) {
      if (variable.retention == Retention::Retained) continue;
      const MutableBytes bytes{static_cast<std::uint8_t*>(variable.address), variable.size};
      // The first half refers to the live variable, the second is a copy of its bytes; the
      // variables must outlive the controller.
      initial_values_.emplace_back(bytes, to_buffer(bytes));
    }
    runtime.emplace(cabinet);
  }

  void switch_off_and_on() {
    // The old runtime goes first, since its tasks could otherwise still use the variables and
    // buses reset below. The new one is built only after these have their starting state.
    runtime.reset();
    for (const auto& [variable, value] : initial_values_) copy_bytes(variable, value);
    for (Bus& bus : cabinet.buses) bus.power_cycle();
    runtime.emplace(cabinet);
    // Programs return in the order in which they were added and under their old ids, so an id that
    // a caller holds can still be used to remove its program.
    for (const platform::ProgramId id : running_programs_) schedule(id);
  }

  platform::ProgramId add_program(TaskClass task_class, std::function<void()> program,
                                  CyclicClass::Rank rank) {
    // Checked here because class_of() dereferences the result of the same search without a test.
    if (runtime->task_classes.find(task_class.number) == nullptr) {
      throw std::invalid_argument{"the machine has no task class " +
                                  std::to_string(task_class.number)};
    }
    // Entries never leave programs_, so a serial is not used twice: after two programs, the next
    // gets 3 even if the first was removed.
    const auto serial = static_cast<std::uint32_t>(programs_.size() + 1);
    const platform::ProgramId id{TaskClasses::make_id(task_class.number, serial)};
    programs_[id] = {rank, std::move(program)};
    running_programs_.push_back(id);
    schedule(id);
    return id;
  }

  void remove_program(platform::ProgramId id) {
    // An id that is unknown or already removed is not in the list, and the call then does nothing.
    if (std::erase(running_programs_, id) != 0) class_of(id).remove_program(id);
  }

  Cabinet cabinet;

 private:
  CyclicClass& class_of(platform::ProgramId id) {
    return *runtime->task_classes.find(TaskClasses::class_in(to_underlying(id)));
  }

  struct Program {
    CyclicClass::Rank rank;
    std::function<void()> body;
  };

  void schedule(platform::ProgramId id) {
    // The task class receives a bare pointer to the body. Nodes of a std::map do not move, so it
    // stays valid while further programs are added.
    Program& program = programs_.at(id);
    // Without captures the lambda converts to a plain function pointer, and the body reaches it as
    // the untyped argument.
    const auto run = [](void* body) { (*static_cast<std::function<void()>*>(body))(); };
    class_of(id).add_program(id, program.rank, run, &program.body);
  }

  std::vector<std::pair<MutableBytes, Buffer>> initial_values_;

  /// A removed program stays here, since it may be the one that is running.
  std::map<platform::ProgramId, Program> programs_;
  std::vector<platform::ProgramId> running_programs_;

 public:
  /// Last, because its tasks use all the rest until they are gone.
  std::optional<Runtime> runtime;
};

namespace {

// Called within the constructor's initializer, so a second controller fails before its
// Implementation is built. It returns the machine to allow that use.
const Machine& if_no_other_controller(const Machine& machine) {
  if (Runtime::powered != nullptr) throw std::logic_error{"another controller is still running"};
  return machine;
}

// The result points into the log's vector, so it can become invalid once further entries are
// written; null means that nothing matched.
template <class Matches>
const LogEntry* first_entry(const std::vector<LogEntry>& log, Matches matches) {
  const auto entry = std::ranges::find_if(log, matches);
  return entry != log.end() ? &*entry : nullptr;
}

}  // namespace

Controller::Controller(const Machine& machine, Start start)
    : self_{std::make_unique<Implementation>(if_no_other_controller(machine))} {
  // With any other start mode the libraries stay unstarted until start_libraries() is called.
  if (start == Start::Everything) start_libraries();
}

Controller::~Controller() = default;

void Controller::start_libraries() { self_->runtime->loader.start(); }
void Controller::stop_libraries() { self_->runtime->loader.stop(); }

void Controller::restart(Start start) {
  // A restart destroys the scheduler, which must not happen while it is still executing, as when a
  // program calls this.
  if (self_->runtime->scheduler.running()) {
    throw std::logic_error{"a running controller cannot be restarted"};
  }
  self_->switch_off_and_on();
  if (start == Start::Everything) start_libraries();
}

// Programs and time ------------------------------------------------------------------------------

platform::ProgramId Controller::add_program(TaskClass task_class, std::function<void()> program) {
  return self_->add_program(task_class, std::move(program), CyclicClass::Rank::Application);
}

// Differs from add_program only in the rank under which the task class enters it; remove_program
// takes its id just the same.
platform::ProgramId Controller::add_observer(TaskClass task_class, std::function<void()> observer) {
  return self_->add_program(task_class, std::move(observer), CyclicClass::Rank::Observer);
}

void Controller::remove_program(platform::ProgramId program) { self_->remove_program(program); }

Duration Controller::now() const { return self_->runtime->scheduler.now(); }

// The scheduler takes an end time, not a length: at 5 ms, a duration of 2 ms runs until 7 ms.
void Controller::run_for(Duration duration) { self_->runtime->scheduler.run(now() + duration); }

void Controller::run_cycles(std::size_t count) {
  const Machine& machine = self_->cabinet.machine;
  // Cycles are those of the NC task class: with a cycle of 2 ms, a count of 5 runs for 10 ms.
  run_for(machine.task_classes.at(machine.nc_task_class).cycle * static_cast<Duration::rep>(count));
}

bool Controller::run_until(const std::function<bool()>& done, Duration timeout) {
  return self_->runtime->scheduler.run(now() + timeout, done);
}

bool Controller::run_until_axes_ready(Duration timeout) {
  const auto ready = [](const AxisDescription& axis) {
    // An axis without a structure shows no network phase, so it counts as ready and does not block
    // the wait.
    return axis.structure == nullptr || axis.structure->network.phase == NetPhase::Running;
  };
  return run_until([&] { return std::ranges::all_of(self_->cabinet.machine.axes, ready); },
                   timeout);
}

// The logger -------------------------------------------------------------------------------------

const std::vector<LogEntry>& Controller::log() const { return self_->runtime->logger.entries(); }

const LogEntry* Controller::logged(std::string_view text) const {
  return first_entry(log(), [&](const LogEntry& e) { return e.text.find(text) != e.text.npos; });
}

const LogEntry* Controller::logged(std::uint16_t number) const {
  return first_entry(log(), [&](const LogEntry& entry) { return entry.number == number; });
}

std::string Controller::log_text() const {
  std::ostringstream text;
  for (const LogEntry& entry : log()) text << entry << '\n';
  return text.str();
}

namespace {

Logbook& logbook_of(Logger& logger, const std::string& name) {
  Logbook* book = logger.logbook(logger.logbook_id(name));
  if (book == nullptr) throw std::invalid_argument{"the machine has no logbook " + name};
  return *book;
}

}  // namespace

void Controller::write_logbook(const std::string& logbook, std::uint32_t event_id, Bytes fixed_part,
                               const std::string& text) {
  logbook_of(self_->runtime->logger, logbook).write(event_id, fixed_part, text);
}

void Controller::clear_logbook(const std::string& logbook) {
  logbook_of(self_->runtime->logger, logbook).entries.clear();
}

std::vector<std::uint32_t> Controller::user_events() const {
  return self_->runtime->logger.user_events();
}

// Modules and memory -----------------------------------------------------------------------------

platform::DataObjectId Controller::install_module(const ModuleBytes& module) {
  return self_->cabinet.modules.put(module);
}

std::optional<ModuleView> Controller::module(std::string_view name) const {
  const platform::DataObjectId id = self_->cabinet.modules.id_of(name);
  if (id == 0) return std::nullopt;
  // Ids begin at 1 and 0 means not found, so the module with id 3 is at index 2 of the list.
  return modules()[id - 1];
}

std::vector<ModuleView> Controller::modules() const {
  std::vector<ModuleView> views;
  // The walk ends at the first id without a module, so the list relies on ids without gaps;
  // module() needs the same for its index.
  for (platform::DataObjectId id = 1; const auto* module = self_->cabinet.modules.find(id); ++id) {
    views.emplace_back(module->view()).id = id;
  }
  return views;
}

MemoryUse Controller::memory_use() const { return self_->runtime->memory.use(); }

// POWERLINK --------------------------------------------------------------------------------------

PowerlinkBus& Controller::bus(std::string_view name) {
  for (Bus& candidate : self_->cabinet.buses) {
    if (candidate.description().name == name) return candidate;
  }
  throw std::invalid_argument{"the machine has no POWERLINK bus " + std::string{name}};
}

EmulatedDrive& Controller::drive(unsigned node, std::string_view bus_name) {
  return bus(bus_name).drive(node);
}

const std::vector<HardwareEntry>& Controller::hardware_tree() const {
  return self_->runtime->powerlink.hardware_tree();
}

// Faults -----------------------------------------------------------------------------------------

void Controller::hide_symbol(std::string_view name) {
  // An unknown name throws here, whereas export_symbol() accepts new names. Hiding stores a null
  // function under the name, in the cabinet's table, which a restart does not replace.
  if (self_->cabinet.symbols.find(name) == nullptr) {
    throw std::invalid_argument{"there is no symbol " + std::string{name} + " to hide"};
  }
  export_symbol(name, nullptr);
}

void Controller::export_symbol(std::string_view name, platform::AnyFunction function) {
  self_->cabinet.symbols.set(name, function);
}

void Controller::fail_call(std::string_view function, CallFault fault) {
  self_->cabinet.faults.add(function, fault);
}

void Controller::fail_action(platform::PlActionCode code, CallFault fault) {
  // The action code is turned into a name, so that faults of single actions share one list with
  // those of whole functions.
  fail_call(PowerlinkStack::fault_name(code), fault);
}

void Controller::count_calls() { self_->cabinet.faults.count_calls(); }

unsigned Controller::calls(std::string_view function) const {
  return self_->cabinet.faults.calls(function);
}

}  // namespace kvx10::host
