/*
 * Carries out the platform's calls on tasks, events, FIFOs, semaphores and critical sections,
 * using the runtime's object table and scheduler. A call that may block passes `retry` an attempt,
 * which is repeated after each wait until it settles or time runs out. Waiters wait on the address
 * of the object concerned, and whoever changes that object signals the same address, so the two
 * must match. Critical sections take a shorter way: the free case stays inline, the held,
 * contended and watched ones lie out of line.
 */
#include "kernel/objects.hpp"

#include "runtime/runtime.hpp"

namespace kvx10::host {
namespace {

/// Holds `no_section`. It is no task of the scheduler's, so that it never runs.
Task no_task;

}  // namespace

// Looks like a section that is held for good, so the quick test for a free section fails on it and
// the common path needs no separate test for a bad id.
CriticalSection KernelObjects::no_section{.owner = &no_task, .depth = 1};

}  // namespace kvx10::host

namespace kvx10::platform {

using host::CriticalSection;
using host::Duration;
using host::Fifo;
using host::injected_fault;
using host::NamedTask;
using host::runtime;
using host::Semaphore;

namespace {

/// Calls `attempt` until it answers something other than `timed_out`, and waits for a signal about
/// `subject` in between.
template <class Attempt>
Status retry(const void* subject, std::uint32_t timeout_us, Attempt attempt) {
  host::Scheduler& scheduler = runtime().scheduler;
  // An absolute deadline, so repeated waits do not stretch the timeout: 500 us asked for at 2000
  // ends at 2500, however many signals come in between.
  const Duration deadline =
      timeout_us == wait_forever ? host::never : scheduler.now() + Duration{timeout_us};
  Status result = attempt();
  // With `no_wait` the loop is skipped and the first attempt decides. Otherwise a wake-up promises
  // nothing, since another task may have been quicker; the attempt also runs once more after the
  // wait that reports the deadline.
  for (bool in_time = timeout_us != no_wait; result == status::timed_out && in_time;) {
    in_time = scheduler.wait(subject, deadline);
    result = attempt();
  }
  return result;
}

/// The way of a task that finds the section held: by itself, by another task, or, for an id that
/// names no section, by none that runs. It lies out of line, so that entering a free section,
/// which nearly every call does, saves no registers and sets up no wait.
[[gnu::noinline]] Status enter_held(CriticalSection& section, const host::Task& caller) {
  // This has to come before the wait: nobody ever leaves `no_section`, so waiting for it would not
  // end.
  if (host::KernelObjects::names_no_section(section)) return status::not_found;
  return retry(&section, wait_forever,
               [&] { return section.try_enter(caller) ? status::ok : status::timed_out; });
}

/// Out of line for the same reason.
[[gnu::noinline]] Status wake_waiters(CriticalSection& section) {
  // Cleared before the signal, so that a mark set from then on is not overwritten here.
  section.contended = false;
  runtime().scheduler.signal(&section);
  return status::ok;
}

Status enter(host::Runtime& kernel, CriticalSectionId id) {
  const host::Task& caller = kernel.scheduler.current();
  return kernel.objects.with_section(id, [&](CriticalSection& section) {
    if (section.owner == nullptr) [[likely]] {
      section.owner = &caller;
      section.depth = 1;
      return status::ok;
    }
    return enter_held(section, caller);
  });
}

[[gnu::noinline]] Status enter_watched(CriticalSectionId section) {
  // The name is spelled out because `__func__` would give this helper's name, not that of the
  // platform call.
  if (const Status fault = injected_fault("RtkEnterCriticalSection")) return fault;
  return enter(runtime(), section);
}

// Frees the section whatever its depth, without asking who owns it; that is for the callers to
// check. The owner is cleared before the waiters are signalled, so that they find the section
// free.
Status set_free(CriticalSection& section) {
  section.owner = nullptr;
  section.depth = 0;
  if (section.contended) [[unlikely]] {
    return wake_waiters(section);
  }
  return status::ok;
}

}  // namespace

Status RtkGetIdent(const char* name, std::uint32_t& ident) {
  if (const Status fault = injected_fault(__func__)) return fault;
  // An ident of 0 stands for no object. It is also what the caller's variable holds after
  // `not_found`, whereas an injected fault leaves the variable untouched.
  ident = name != nullptr ? runtime().objects.ident_of(name) : 0;
  return ident != 0 ? status::ok : status::not_found;
}

// Tasks ------------------------------------------------------------------------------------------

Status RtkCreateTask(const char* name, Priority priority, std::size_t /*supervisor_stack_size*/,
                     std::size_t /*user_stack_size*/, TaskBody body, void* argument, TaskId& task) {
  if (const Status fault = injected_fault(__func__)) return fault;
  if (body == nullptr) return status::invalid_argument;
  // Checked before the task is created, since a name refused only by `add` would leave a task
  // behind that no id reaches.
  if (const Status refusal = runtime().objects.check_new_name(name)) return refusal;
  host::Task& created = runtime().scheduler.create_task(priority, [=] { body(argument); });
  return runtime().objects.add(name, NamedTask{&created}, task);
}

Status RtkDeleteTask(TaskId task) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto* named = runtime().objects.find<NamedTask>(task);
  if (named == nullptr) return status::not_found;
  // Copied out now, because `named` belongs to the entry that `remove` takes away below.
  host::Task* const deleted = named->task;
  if (deleted == &runtime().scheduler.current()) return status::invalid_argument;
  runtime().objects.remove(task);
  runtime().task_classes.forget_subscriber(*deleted);
  runtime().scheduler.delete_task(*deleted);
  // Without this, sections that the task still held would keep an owner that can never leave them.
  // One entered three times is freed in one go. The pointer serves only for comparison here, as
  // the task is already deleted.
  runtime().objects.for_each<CriticalSection>([&](CriticalSection& section) {
    if (section.owner == deleted) static_cast<void>(set_free(section));
  });
  return status::ok;
}

Status RtkSetTaskPriority(TaskId task, Priority priority) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto* named = runtime().objects.find<NamedTask>(task);
  if (named == nullptr) return status::not_found;
  runtime().scheduler.set_priority(*named->task, priority);
  return status::ok;
}

Status RtkReceiveTaskEvent(std::uint32_t events, std::uint32_t timeout_us) {
  if (const Status fault = injected_fault(__func__)) return fault;
  // The waiting task's own event word is the subject, so a sender has to signal the address of
  // that word.
  std::uint32_t& pending = runtime().scheduler.current().events;
  return retry(&pending, timeout_us, [&] {
    // One matching bit is enough, and all requested bits are then cleared: with 0b0110 pending, a
    // request for 0b0011 succeeds and leaves 0b0100. A mask of 0 matches nothing and can only time
    // out.
    if ((pending & events) == 0) return status::timed_out;
    pending &= ~events;
    return status::ok;
  });
}

void RtkSleepTaskUsec(std::uint32_t duration_us) {
  runtime().scheduler.sleep(Duration{duration_us});
}

std::uint32_t RtkReadUsecCounter() { return runtime().scheduler.now_us(); }

// FIFOs ------------------------------------------------------------------------------------------

Status RtkCreateFifo(const char* name, std::size_t capacity, FifoId& fifo) {
  if (const Status fault = injected_fault(__func__)) return fault;
  // Positions in the ring are taken modulo its size, which therefore must not be 0.
  if (capacity == 0) return status::invalid_argument;
  return runtime().objects.add(name, Fifo{std::vector<std::uint8_t>(capacity)}, fifo);
}

Status RtkDeleteFifo(FifoId fifo) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto* queue = runtime().objects.find<Fifo>(fifo);
  if (queue == nullptr) return status::not_found;
  // Wakes the readers, whose next attempt finds the id gone and answers `not_found` instead of
  // waiting on.
  runtime().scheduler.signal(queue);
  runtime().objects.remove(fifo);
  return status::ok;
}

Status RtkWriteFifo(FifoId fifo, const void* message, std::size_t size) {
  if (const Status fault = injected_fault(__func__)) return fault;
  auto* queue = runtime().objects.find<Fifo>(fifo);
  if (queue == nullptr) return status::not_found;
  // A message goes in whole or not at all. Since `fill` never exceeds the ring's size, the
  // subtraction cannot wrap, whereas adding `size` to `fill` could.
  if (size > queue->ring.size() - queue->fill) return status::full;
  for (const std::uint8_t byte : Bytes{static_cast<const std::uint8_t*>(message), size}) {
    // In a ring of 8 with `first` 6 and `fill` 1, three bytes go to 7, 0 and 1. Only bytes are
    // stored, no message lengths, so readers must know the sizes.
    queue->ring[(queue->first + queue->fill++) % queue->ring.size()] = byte;
  }
  runtime().scheduler.signal(queue);
  return status::ok;
}

Status RtkReadFifo(FifoId fifo, void* message, std::size_t size, std::uint32_t timeout_us) {
  if (const Status fault = injected_fault(__func__)) return fault;
  // The subject is null for an unknown id, but then the first attempt answers `not_found` before
  // any wait.
  return retry(runtime().objects.find<Fifo>(fifo), timeout_us, [&] {
    // Looked up anew, since it may be deleted during the wait.
    auto* queue = runtime().objects.find<Fifo>(fifo);
    if (queue == nullptr) return status::not_found;
    // Nothing is taken until all `size` bytes are there; a request larger than the ring can never
    // be met.
    if (queue->fill < size) return status::timed_out;
    for (std::uint8_t& byte : MutableBytes{static_cast<std::uint8_t*>(message), size}) {
      byte = queue->ring[queue->first];
      queue->first = (queue->first + 1) % queue->ring.size();
    }
    // No signal is needed for the room gained, as a writer never waits: it gets `full` at once.
    queue->fill -= size;
    return status::ok;
  });
}

// Semaphores -------------------------------------------------------------------------------------

Status RtkCreateSemaphoreEx(const char* name, std::uint32_t initial_count,
                            std::uint32_t maximum_count, SemaphoreId& semaphore) {
  if (const Status fault = injected_fault(__func__)) return fault;
  if (initial_count > maximum_count) return status::invalid_argument;
  return runtime().objects.add(name, Semaphore{initial_count, maximum_count}, semaphore);
}

Status RtkAcquireSemaphore(SemaphoreId semaphore, std::uint32_t timeout_us) {
  if (const Status fault = injected_fault(__func__)) return fault;
  auto* counter = runtime().objects.find<Semaphore>(semaphore);
  if (counter == nullptr) return status::not_found;
  // The pointer is kept across the waits, unlike a FIFO's, so a semaphore must stay in place while
  // a task waits for it.
  return retry(counter, timeout_us, [&] {
    if (counter->count == 0) return status::timed_out;
    --counter->count;
    return status::ok;
  });
}

Status RtkReleaseSemaphore(SemaphoreId semaphore) {
  if (const Status fault = injected_fault(__func__)) return fault;
  auto* counter = runtime().objects.find<Semaphore>(semaphore);
  if (counter == nullptr) return status::not_found;
  // Keeps `count` within `maximum`: with a maximum of 1, a second release in a row is refused and
  // changes nothing. Any task may release, since no owner is recorded.
  if (counter->count == counter->maximum) return status::full;
  ++counter->count;
  runtime().scheduler.signal(counter);
  return status::ok;
}

// Critical sections ------------------------------------------------------------------------------

Status RtkCreateCriticalSection(const char* name, CriticalSectionId& section) {
  if (const Status fault = injected_fault(__func__)) return fault;
  return runtime().objects.add(name, CriticalSection{}, section);
}

// An id that names no section, `None` among them, is refused. A call of a test that counts calls
// or injects faults, or one without a controller, takes the way out of line, so that the common one
// saves no registers.
Status RtkEnterCriticalSection(CriticalSectionId section) {
  if (host::Runtime* const kernel = host::Runtime::unwatched) [[likely]] {
    return enter(*kernel, section);
  }
  return enter_watched(section);
}

Status RtkLeaveCriticalSection(CriticalSectionId id) {
  host::Runtime& kernel = runtime();
  const host::Task& caller = kernel.scheduler.current();
  return kernel.objects.with_section(id, [&](CriticalSection& section) {
    // A free section has a null owner, so leaving it is refused just like leaving one that another
    // task holds.
    if (section.owner != &caller) [[unlikely]] {
      return host::KernelObjects::names_no_section(section) ? status::not_found
                                                            : status::invalid_argument;
    }
    // Each leave undoes one enter: from depth 2 the task keeps the section at depth 1, and the
    // next leave frees it and wakes any waiters.
    return --section.depth == 0 ? set_free(section) : status::ok;
  });
}

}  // namespace kvx10::platform
