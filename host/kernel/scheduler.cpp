#include "kernel/scheduler.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <kvx10/platform/anchor.hpp>

namespace kvx10::host {
namespace {

/// Gives a variable a value until the end of the scope, also when an exception ends that.
template <class T>
class Scoped {
 public:
  Scoped(T& variable, T value) : variable_{variable}, saved_{std::exchange(variable, value)} {}
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  ~Scoped() { variable_ = saved_; }

 private:
  T& variable_;
  T saved_;
};

constexpr Duration tick_length{platform::tick_length_us};

/// A wait of the code outside the tasks that lasts longer is taken for a deadlock.
constexpr Duration longest_wait_outside = std::chrono::hours{1};

}  // namespace

bool ReadyList::remove(const Task& task) {
  const auto end = slots_.begin() + static_cast<std::ptrdiff_t>(count_);
  const auto place = std::find(slots_.begin(), end, &task);
  if (place == end) return false;
  std::copy(place + 1, end, place);
  --count_;
  return true;
}

void ReadyList::insert(Task& task) {
  const auto end = slots_.begin() + static_cast<std::ptrdiff_t>(count_);
  const auto runs_earlier = [&](const Task* other) { return other->priority >= task.priority; };
  const auto place = std::find_if(slots_.begin(), end, runs_earlier);
  std::copy_backward(place, end, end + 1);
  *place = &task;
  ++count_;
}

void Scheduler::add_timer(TimerRank rank, Duration period, Tick tick, void* context) {
  const auto place = std::ranges::upper_bound(timers_, rank, {}, &Timer::rank);
  const Duration due = (now_ / period + 1) * period;
  timers_.insert(place, {due, period, tick, context, rank});
  next_due_ = std::min(next_due_, due);
}

Task& Scheduler::create_task(platform::Priority priority, std::function<void()> body) {
  Task& task = tasks_.emplace_back();
  task.priority = priority;
  task.fiber_.emplace(std::move(body));
  // With room for everybody, scheduling never allocates.
  ready_.make_room(tasks_.size());
  sleepers_.reserve(tasks_.size() + 1);
  ready_.push(task);
  return task;
}

void Scheduler::set_priority(Task& task, platform::Priority priority) {
  task.priority = priority;
  if (ready_.remove(task)) ready_.push(task);
}

void Scheduler::delete_task(Task& task) {
  ready_.remove(task);
  std::erase(sleepers_, &task);
  task.waiting_ = false;
  {
    const Scoped unwinding{current_, &task};
    task.fiber_->cancel();
  }
  tasks_.remove_if([&](const Task& other) { return &other == &task; });
}

void Scheduler::delete_all_tasks() {
  while (!tasks_.empty()) delete_task(tasks_.back());
}

bool Scheduler::wait(const void* subject, Duration deadline) {
  Task& task = *current_;
  if (task.fiber_ && task.fiber_->cancelled()) return false;
  task.waiting_ = true;
  task.waits_for_ = subject;
  task.deadline_ = deadline;
  if (deadline != never) add_sleeper(task);
  if (!task.fiber_) {
    wait_outside();
  } else if (!begin_instants_in(task)) {
    task.fiber_->suspend();
  }
  return now_ < deadline;
}

// What the loop of `run` would do next, done without the switch to its stack and back: while no
// task is ready, begin the next instant, as the code outside the tasks; when the waiting task is
// then the most urgent one, it runs on. Otherwise the loop goes on with the tasks made ready.
bool Scheduler::begin_instants_in(Task& task) {
  if (!task.begins_instants || until_done_ || !ready_.empty()) return false;
  try {
    const Scoped outside{current_, &outside_};
    do {
      const Duration next = next_instant();
      if (next > end_) return false;
      begin_instant(next);
    } while (ready_.empty());
  } catch (...) {
    instant_failure_ = std::current_exception();  // `run` throws it, as if it had begun the instant
    return false;
  }
  if (&ready_.most_urgent() != &task) return false;
  ready_.pop();
  return true;
}

void Scheduler::add_sleeper(Task& task) { sleepers_.push_back(&task); }

void Scheduler::remove_sleeper(const Task& task) { std::erase(sleepers_, &task); }

void Scheduler::wait_outside() {
  if (!run(now_ + longest_wait_outside, [this] { return !outside_.waiting_; })) {
    make_ready(outside_);
    throw std::logic_error{
        "a platform call outside the tasks waits for something that never comes"};
  }
}

// A deadline that has already come brings no instant of its own, so it lasts until the next one.
void Scheduler::sleep(Duration duration) { wait(nullptr, now_ + duration); }

void Scheduler::signal(const void* subject) {
  for (Task& task : tasks_) signal(task, subject);
  signal(outside_, subject);
}

void Scheduler::make_ready(Task& task) {
  task.waiting_ = false;
  if (task.deadline_ != never) remove_sleeper(task);
  if (task.fiber_) ready_.push(task);
}

void Scheduler::run_ready_tasks() {
  while (!ready_.empty()) {
    const Scoped running{current_, &ready_.most_urgent()};
    ready_.pop();
    current_->fiber_->resume();
    if (instant_failure_) [[unlikely]] {
      std::rethrow_exception(std::exchange(instant_failure_, nullptr));
    }
  }
}

Duration Scheduler::next_instant() const {
  Duration next = next_due_;
  for (const Task* task : sleepers_) {
    if (task->deadline_ > now_) next = std::min(next, task->deadline_);
  }
  return next;
}

void Scheduler::set_time(Duration instant) {
  now_ = instant;
  now_us_ = static_cast<std::uint32_t>(instant.count());
  if (instant - tick_began_ >= tick_length) [[unlikely]] {
    count_ticks(instant);
  }
}

void Scheduler::count_ticks(Duration instant) {
  const Duration::rep ticks = instant / tick_length;
  tick_began_ = ticks * tick_length;
  if (tick_counter_ != nullptr) *tick_counter_ = static_cast<std::uint32_t>(ticks);
}

void Scheduler::begin_instant(Duration instant) {
  set_time(instant);
  Duration next_due = never;
  try {
    for (Timer& timer : timers_) {
      if (timer.due == instant) {
        timer.due += timer.period;
        timer.tick(timer.context, instant);
      }
      next_due = std::min(next_due, timer.due);
    }
  } catch (...) {
    next_due_ = std::ranges::min(timers_, {}, &Timer::due).due;  // of the timers not yet passed too
    throw;
  }
  next_due_ = next_due;
  if (!sleepers_.empty()) wake_sleepers(instant);
}

void Scheduler::wake_sleepers(Duration instant) {
  for (std::size_t i = 0; i < sleepers_.size();) {
    if (sleepers_[i]->deadline_ <= instant) {
      make_ready(*sleepers_[i]);
    } else {
      ++i;
    }
  }
}

bool Scheduler::run(Duration end, const std::function<bool()>& done) {
  if (running_) throw std::logic_error{"the controller is already running"};
  const Scoped running{running_, true};
  const Scoped until{end_, end};
  const Scoped asks{until_done_, static_cast<bool>(done)};
  for (;;) {
    run_ready_tasks();
    if (done && done()) return true;
    if (!ready_.empty()) continue;  // `done` has used the platform
    const Duration next = next_instant();
    if (next > end) break;
    begin_instant(next);
  }
  set_time(std::max(now_, end));
  return false;
}

}  // namespace kvx10::host
