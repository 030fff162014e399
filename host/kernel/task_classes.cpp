/*
 * Runs cyclic programs on virtual time and answers the platform calls about them. Each task class
 * pairs a timer with a task: the timer steps the plants, copies inputs, sends events to
 * subscribers and sets `released_`; the task then runs the programs by rank and copies outputs.
 * The flag remembers a cycle that begins while the task is busy. Platform functions find a class
 * through `runtime()`, by its number or by an id that carries it.
 */
#include "kernel/task_classes.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/runtime.hpp"

namespace kvx10::host {

using namespace platform;

CyclicClass::CyclicClass(TaskClass number, TaskClassDescription timing, Scheduler& scheduler)
    : number_{number}, timing_{timing}, scheduler_{scheduler} {
  start_task();
  const auto begin_cycle = [](void* cyclic, Duration instant) {
    static_cast<CyclicClass*>(cyclic)->begin_cycle(instant);
  };
  // The first cycle begins at the next multiple of the cycle time after now: at 1000 µs with a
  // cycle of 400 µs, that is 1200 µs. The scheduler keeps `this` and has no call to drop a timer,
  // so the object must stay at its address.
  scheduler.add_timer(Scheduler::TimerRank::TaskClass, timing.cycle, begin_cycle, this);
}

void CyclicClass::start_task() {
  task_ = &scheduler_.create_task(priority(), [this] { run_cycles(); });
  task_->begins_instants = true;
}

bool CyclicClass::remove_copy(std::uint32_t id) {
  std::size_t removed = 0;
  for (auto& copies : copies_) {
    removed += std::erase_if(copies, [&](const Copy& copy) { return copy.id == id; });
  }
  return removed != 0;
}

void CyclicClass::subscribe(SubscriptionId id, Task& task, std::uint32_t events) {
  subscriptions_.push_back({id, &task, events});
}

bool CyclicClass::unsubscribe(SubscriptionId id) {
  return std::erase_if(subscriptions_, [&](const Subscription& s) { return s.id == id; }) != 0;
}

// Keeps the entry without its task, so that the id can still be unsubscribed. Must come before the
// task is destroyed, since `begin_cycle` writes through the pointer.
void CyclicClass::forget_subscriber(const Task& task) {
  for (Subscription& subscription : subscriptions_) {
    if (subscription.task == &task) subscription.task = nullptr;
  }
}

void CyclicClass::add_program(ProgramId id, Rank rank, CyclicFunction body, void* argument) {
  // Goes behind the programs of its own rank, so that these run in order of creation.
  const auto place = std::ranges::upper_bound(programs_, rank, {}, &Program::rank);
  programs_.insert(place, {id, rank, body, argument});
}

bool CyclicClass::remove_program(ProgramId id) {
  const auto program = std::ranges::find(programs_, id, &Program::id);
  if (program == programs_.end()) return false;
  // Only marked, since a program may delete itself or another while `run_programs` walks the list.
  // One marked before its turn is skipped in that same cycle.
  program->id = ProgramId::None;
  has_removed_programs_ = true;
  return true;
}

// Runs as a timer, so it must not wait. Its signals only make tasks ready, so no subscriber can
// change `subscriptions_` during the loop.
void CyclicClass::begin_cycle(Duration instant) {
  for (Plant* plant : plants_) plant->step(instant, timing_.cycle);
  copy(Direction::Input);
  for (const Subscription& subscription : subscriptions_) {
    if (Task* subscriber = subscription.task) {
      // Set before the signal, and kept if the task waits for something else. Two cycles before it
      // receives them leave the same bits, not a count.
      subscriber->events |= subscription.events;
      scheduler_.signal(*subscriber, &subscriber->events);
    }
  }
  released_ = true;
  // Only a finished task is replaced, as a waiting one may be lending its stack to this very
  // timer. The new task is ready at once and finds `released_` set, so it does not depend on the
  // signal below.
  if (task_->finished()) [[unlikely]] {  // a program has thrown
    scheduler_.delete_task(*task_);
    start_task();
  }
  scheduler_.signal(*task_, this);
}

/// Cycles that begin while a program waits count as one.
void CyclicClass::run_cycles() {
  for (;;) {
    while (!released_) scheduler_.wait(this);
    // Cleared before the programs run: if one waits from cycle 1 until cycle 3 has begun, the flag
    // is set again and one more run follows. Clearing it afterwards would lose that run.
    released_ = false;
    run_programs();
    // Not reached when a program throws, so that cycle copies no outputs.
    copy(Direction::Output);
  }
}

void CyclicClass::run_programs() {
  if (has_removed_programs_) [[unlikely]] {
    forget_removed_programs();
  }
  for (const Program& program : programs_) {
    // Set before the call, so that `TcGetCurrentProgramId` gives a program its own id.
    task_->program = program.id;
    if (program.id != ProgramId::None) program.body(program.argument);
  }
}

void CyclicClass::forget_removed_programs() {
  has_removed_programs_ = false;
  programs_.remove_if([](const Program& program) { return program.id == ProgramId::None; });
}

// The source sets the length: `to` needs room for `from.size()` bytes and must not overlap it.
void CyclicClass::copy(Direction direction) const {
  for (const Copy& copy : copies_[to_underlying(direction)]) {
    std::memcpy(copy.to, copy.from.data(), copy.from.size());
  }
}

TaskClasses::TaskClasses(const Machine& machine, Scheduler& scheduler) {
  for (const auto& [task_class, timing] : machine.task_classes) {
    // Built in place, since timer and task keep its address. `at` throws for number 0, which
    // wraps, and for one beyond the table.
    classes_.at(task_class.number - 1U).emplace(task_class, timing, scheduler);
  }
}

void TaskClasses::forget_subscriber(const Task& task) {
  for (auto& cyclic : classes_) {
    if (cyclic) cyclic->forget_subscriber(task);
  }
}

CyclicClass* TaskClasses::find(TaskClassNumber number) {
  // Number 0 wraps to a huge index and fails the range check below.
  const std::size_t index = number - 1U;
  return index < classes_.size() && classes_[index] ? &*classes_[index] : nullptr;
}

namespace {

CyclicClass* find_class(TaskClassNumber number) { return runtime().task_classes.find(number); }

// Looks up only the class, not whether the id is still in use: a deleted program's id still finds
// its class.
template <class Id>
CyclicClass* class_of(Id id) {
  return find_class(TaskClasses::class_in(to_underlying(id)));
}

std::string name_of_class(TaskClassNumber number) { return "Cyclic#" + std::to_string(number); }

ProgramId create_program(CyclicFunction function, void* argument, TaskClassNumber number,
                         ProgramPosition position) {
  CyclicClass* task_class = find_class(number);
  if (task_class == nullptr || function == nullptr) return ProgramId::None;
  const ProgramId id{runtime().task_classes.new_id(number)};
  const auto rank = position == ProgramPosition::BeforeApplication
                        ? CyclicClass::Rank::BeforeApplication
                        : CyclicClass::Rank::AfterApplication;
  task_class->add_program(id, rank, function, argument);
  return id;
}

// Asks for a fault here, not in `create_program`, where `__func__` would be the helper's name.
ProgramId cypCreateDynamicProg(CyclicFunction function, void* argument, TaskClassNumber number,
                               ProgramPosition position) {
  if (injected_fault(__func__)) return ProgramId::None;
  return create_program(function, argument, number, position);
}

ProgramId cypCreateDynamicProgEx(CyclicFunction function, void* argument, TaskClassNumber number,
                                 ProgramPosition position, const char* /*name*/) {
  if (injected_fault(__func__)) return ProgramId::None;
  return create_program(function, argument, number, position);
}

Status cypDeleteDynamicProg(ProgramId program) {
  if (const Status fault = injected_fault(__func__)) return fault;
  CyclicClass* task_class = class_of(program);
  return task_class && task_class->remove_program(program) ? status::ok : status::not_found;
}

ProgramId TcGetCurrentProgramId() {
  return injected_fault(__func__) ? ProgramId::None : runtime().scheduler.current().program;
}

TaskClassNumber cypGetTcNo(ProgramId program) {
  return class_of(program) != nullptr ? TaskClasses::class_in(to_underlying(program)) : 0;
}

const char* TcNo2Name(TaskClassNumber number, char* name, std::size_t capacity) {
  const std::string text = name_of_class(number);
  // The closing null needs room too: `Cyclic#1` has 8 characters, so a capacity of 8 is refused
  // and 9 is enough.
  if (injected_fault(__func__) || !find_class(number) || capacity <= text.size()) return nullptr;
  set_text({name, capacity}, text);
  return name;
}

TaskClassHandle TcGetHandle(const char* name) {
  if (injected_fault(__func__) || name == nullptr) return TaskClassHandle::None;
  for (TaskClassNumber number = 1; number <= task_class_count; ++number) {
    if (find_class(number) && name_of_class(number) == name) return TaskClassHandle{number};
  }
  return TaskClassHandle::None;
}

/// Outputs take effect with the begin of the next cycle.
std::uint32_t TcInfoGetCycleOutputReleaseDisplacement(TaskClassHandle handle) {
  const CyclicClass* task_class = class_of(handle);
  return task_class ? static_cast<std::uint32_t>(task_class->timing().cycle.count()) : 0;
}

Priority TcInfoGetCyclicPriority(TaskClassHandle handle) {
  const CyclicClass* task_class = class_of(handle);
  return task_class ? task_class->priority() : 0;
}

std::uint32_t YRRegDirectGetLong(const char* key, std::uint32_t fallback) {
  // The fallback is for other keys; without a class 1, the known key gives 0.
  if (key == nullptr || std::string_view{key} != class_1_output_displacement_key) return fallback;
  return TcInfoGetCycleOutputReleaseDisplacement(TaskClassHandle{1});
}

// `time` selects the field to read; `time_us` stays untouched when there is no such class.
Status read_timing(TaskClassNumber number, Duration TaskClassDescription::*time,
                   std::uint32_t& time_us) {
  const CyclicClass* task_class = find_class(number);
  if (task_class == nullptr) return status::not_found;
  time_us = static_cast<std::uint32_t>((task_class->timing().*time).count());
  return status::ok;
}

}  // namespace

void TaskClasses::offer(SymbolRegistry& registry) {
  registry.add(symbols::cypCreateDynamicProg, cypCreateDynamicProg);
  registry.add(symbols::cypCreateDynamicProgEx, cypCreateDynamicProgEx);
  registry.add(symbols::cypDeleteDynamicProg, cypDeleteDynamicProg);
  registry.add(symbols::TcGetCurrentProgramId, TcGetCurrentProgramId);
  registry.add(symbols::cypGetTcNo, cypGetTcNo);
  registry.add(symbols::TcNo2Name, TcNo2Name);
  registry.add(symbols::TcGetHandle, TcGetHandle);
  registry.add(symbols::TcInfoGetCycleOutputReleaseDisplacement,
               TcInfoGetCycleOutputReleaseDisplacement);
  registry.add(symbols::TcInfoGetCyclicPriority, TcInfoGetCyclicPriority);
  registry.add(symbols::YRRegDirectGetLong, YRRegDirectGetLong);
}

}  // namespace kvx10::host

namespace kvx10::platform {

Status GetTaskclassCycleTime(TaskClassNumber task_class, std::uint32_t& cycle_us) {
  if (const Status fault = host::injected_fault(__func__)) return fault;
  return host::read_timing(task_class, &host::TaskClassDescription::cycle, cycle_us);
}

Status GetTaskclassMaxCycleTime(TaskClassNumber task_class, std::uint32_t& tolerance_us) {
  if (const Status fault = host::injected_fault(__func__)) return fault;
  return host::read_timing(task_class, &host::TaskClassDescription::tolerance, tolerance_us);
}

SubscriptionId SubscribeTaskclassYrEvent(TaskClassNumber task_class, TaskClassEvent event,
                                         TaskId task, std::uint32_t task_events,
                                         Priority& priority) {
  host::CyclicClass* cyclic = host::find_class(task_class);
  const auto* subscriber = host::runtime().objects.find<host::NamedTask>(task);
  if (host::injected_fault(__func__) || !cyclic || !subscriber ||
      event != TaskClassEvent::BeginOfCycle) {
    return SubscriptionId::None;
  }
  const std::uint32_t id = host::runtime().task_classes.new_id(task_class);
  cyclic->subscribe(SubscriptionId{id}, *subscriber->task, task_events);
  // Lets the subscriber learn its class by passing what `TcGetCurrentProgramId` gives it to
  // `cypGetTcNo`.
  subscriber->task->program = ProgramId{id};
  // A higher number is more urgent: a subscriber that takes this priority runs before the class's
  // programs in each cycle.
  priority = cyclic->priority() + 1;
  return SubscriptionId{id};
}

// Events already sent stay set in the task.
Status UnsubscribeYrEvent(SubscriptionId subscription) {
  if (const Status fault = host::injected_fault(__func__)) return fault;
  host::CyclicClass* cyclic = host::class_of(subscription);
  return cyclic && cyclic->unsubscribe(subscription) ? status::ok : status::not_found;
}

}  // namespace kvx10::platform
