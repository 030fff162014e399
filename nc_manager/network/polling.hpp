/// How the idle task waits: for time to pass, and for several drives at once.
#pragma once

#include <cstdint>
#include <list>

#include "core/platform/clock.hpp"
#include "core/records/command.hpp"

namespace kvx10::nc {

/// A time in ticks of the platform.
using Ticks = std::uint32_t;

constexpr Ticks ticks_of_ms(std::uint32_t ms) { return ms * 1000 / platform::tick_length_us; }
constexpr Ticks ticks_of_seconds(std::uint32_t seconds) { return ticks_of_ms(seconds * 1000); }

/// The pause of a loop that wants every answer as soon as it is there.
inline constexpr Ticks only_yield = 0;

class Deadline {
 public:
  explicit Deadline(Ticks limit) : limit_{limit} {}

  bool passed() const { return current_ticks() - start_ > limit_; }
  void restart() { start_ = current_ticks(); }

  /// The whole time allowed, as time-out errors state it.
  std::uint32_t seconds() const { return limit_ / ticks_of_seconds(1); }

 private:
  Ticks limit_;
  Ticks start_ = current_ticks();
};

/// Asks until `done` holds. False when the deadline passes first.
template <class Condition>
[[nodiscard]] bool poll_until(const Deadline& deadline, Ticks pause, Condition done) {
  while (!done()) {
    if (deadline.passed()) return false;
    nc_wait_ticks(pause);
  }
  return true;
}

/// Runs one job to its end. A job has a member `Progress step()` that never waits.
template <class Job>
void run_to_end(Job& job, Ticks pause = only_yield) {
  while (job.step() == Progress::Busy) nc_wait_ticks(pause);
}

/// Makes a job of every subject and lets them take turns until all have ended.
template <class Job, class Subjects>
void run_side_by_side(const Subjects& subjects, Ticks pause = only_yield) {
  std::list<Job> jobs{subjects.begin(), subjects.end()};
  for (;;) {
    jobs.remove_if([](Job& job) { return job.step() == Progress::Ended; });
    if (jobs.empty()) return;
    nc_wait_ticks(pause);
  }
}

}  // namespace kvx10::nc
