// Tasks on virtual time.
//
// One task runs at a time, the most urgent first, until it waits. Running takes no time. When all
// tasks wait, the clock jumps to the next instant at which a timer is due or a wait ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <optional>
#include <vector>

#include <kvx10/host/time.hpp>
#include <kvx10/platform/task_classes.hpp>

#include "kernel/fiber.hpp"

namespace kvx10::host {

inline constexpr Duration never = Duration::max();

struct Task {
  platform::Priority priority = 0;
  std::uint32_t events = 0;                                 ///< Sent and not yet received.
  platform::ProgramId program = platform::ProgramId::None;  ///< What it runs for a task class.

  /// A task class's task, which no timer deletes while it waits (its class replaces it only once a
  /// program has thrown out of it): while it waits and every other task waits too, it begins the
  /// next instants itself, on its own stack (see `Scheduler::begin_instants_in`).
  bool begins_instants = false;

  /// Whether its body has returned or thrown.
  [[nodiscard]] bool finished() const { return fiber_ && fiber_->finished(); }

 private:
  friend class Scheduler;

  std::optional<Fiber> fiber_;  ///< None for the code outside all tasks.
  bool waiting_ = false;
  const void* waits_for_ = nullptr;
  Duration deadline_ = never;
};

/// The tasks that are ready, the most urgent last; among tasks of one priority, the one that became
/// ready first runs first. It has room for every task, so that neither it nor the cycle allocates.
class ReadyList {
 public:
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] Task& most_urgent() const { return *slots_[count_ - 1]; }
  void pop() { --count_; }

  /// Mostly the task that becomes ready is the most urgent one, and goes last without a search;
  /// the search lies out of line, so that the common call saves no registers.
  void push(Task& task) {
    if (count_ == 0 || most_urgent().priority < task.priority) [[likely]] {
      slots_[count_++] = &task;
    } else {
      insert(task);
    }
  }

  /// Whether the task was ready.
  bool remove(const Task& task);

  void make_room(std::size_t tasks) { slots_.resize(std::max(slots_.size(), tasks)); }

 private:
  [[gnu::noinline]] void insert(Task& task);

  std::vector<Task*> slots_;
  std::size_t count_ = 0;
};

class Scheduler {
 public:
  /// Timers that are due at the same instant fire in this order, before any task runs.
  enum class TimerRank : std::uint8_t { Bus, IoScheduler, TaskClass };

  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler() { delete_all_tasks(); }

  [[nodiscard]] Duration now() const { return now_; }

  /// The same in µs as a word that wraps, and in the platform's ticks. Both stay in place.
  [[nodiscard]] const std::uint32_t& now_us() const { return now_us_; }
  void count_ticks_in(std::uint32_t& counter) {
    tick_counter_ = &counter;
    count_ticks(now_);
  }

  /// What a timer calls at the instant it is due, with the context it was added with.
  using Tick = void (*)(void* context, Duration instant);

  /// Calls `tick` at every further multiple of `period`. It must neither wait nor add a timer.
  void add_timer(TimerRank rank, Duration period, Tick tick, void* context);

  Task& create_task(platform::Priority priority, std::function<void()> body);
  void set_priority(Task& task, platform::Priority priority);

  /// Unwinds a task other than the running one.
  void delete_task(Task& task);
  void delete_all_tasks();

  /// The running task. Code outside all tasks counts as one more.
  [[nodiscard]] Task& current() const { return *current_; }

  [[nodiscard]] bool running() const { return running_; }

  /// Suspends the caller until somebody signals `subject`, or up to `deadline`; false when that has
  /// passed. Outside all tasks, it runs the others meanwhile. It is one piece with what it calls,
  /// since a task class's task passes through it, and through the instants that it begins itself,
  /// between each two of its cycles.
  [[gnu::flatten]] bool wait(const void* subject, Duration deadline = never);

  /// A sleep of 0 lasts until the next instant at which something else happens.
  void sleep(Duration duration);

  /// Ends every wait for `subject`. The caller runs on.
  void signal(const void* subject);
  void signal(Task& task, const void* subject) {
    if (task.waiting_ && task.waits_for_ == subject) make_ready(task);
  }

  /// Runs up to and including the instant `end`, or until `done` holds; true in that case.
  bool run(Duration end, const std::function<bool()>& done = {});

 private:
  struct Timer {
    Duration due;
    Duration period;
    Tick tick;
    void* context;
    TimerRank rank;
  };

  void make_ready(Task& task);
  /// Out of line, so that a wait without a deadline, and an instant while no task sleeps, save no
  /// registers for them.
  [[gnu::noinline]] void add_sleeper(Task& task);
  [[gnu::noinline]] void remove_sleeper(const Task& task);
  /// Makes ready those whose deadline `instant` has reached.
  [[gnu::noinline]] void wake_sleepers(Duration instant);
  [[nodiscard]] bool begin_instants_in(Task& task);
  void run_ready_tasks();
  [[nodiscard]] Duration next_instant() const;
  void set_time(Duration instant);
  /// Out of line, since it divides and the ticks rise only every `platform::tick_length_us`.
  [[gnu::noinline]] void count_ticks(Duration instant);
  void begin_instant(Duration instant);
  /// Out of line, since it runs the loop of `run`, which `wait` does not take into itself.
  [[gnu::noinline]] void wait_outside();

  Duration now_{};
  std::uint32_t now_us_ = 0;
  std::uint32_t* tick_counter_ = nullptr;
  Duration tick_began_{};  ///< Of the tick that the counter shows. Time never goes back.
  std::vector<Timer> timers_;
  /// The earliest `due` of the timers, kept as they are added and fire.
  Duration next_due_ = never;

  Task outside_;
  Task* current_ = &outside_;
  bool running_ = false;
  Duration end_{};                      ///< Of the running `run`.
  bool until_done_ = false;             ///< Whether it has a `done` to ask whenever all tasks wait.
  std::exception_ptr instant_failure_;  ///< Of an instant that a waiting task began.
  std::list<Task> tasks_;
  ReadyList ready_;
  std::vector<Task*> sleepers_;  ///< Those whose wait has a deadline.
};

}  // namespace kvx10::host
