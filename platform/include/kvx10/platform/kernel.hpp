// The real-time kernel: tasks, events, FIFOs, semaphores, critical sections and time.
//
// Kernel objects share one space of names. The id `None` never names an object, and every function
// refuses it with `status::not_found`.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kvx10/export.hpp>
#include <kvx10/platform/status.hpp>

namespace kvx10::platform {

enum class TaskId : std::uint32_t { None = 0 };
enum class FifoId : std::uint32_t { None = 0 };
enum class SemaphoreId : std::uint32_t { None = 0 };
enum class CriticalSectionId : std::uint32_t { None = 0 };

/// Time-outs are in µs; these two values are special.
inline constexpr std::uint32_t no_wait = 0;
inline constexpr std::uint32_t wait_forever = 0xFFFF'FFFF;

/// Finds a kernel object by name. `ident` converts to the id of its kind: `TaskId{ident}`.
KVX10_EXPORT Status RtkGetIdent(const char* name, std::uint32_t& ident);

// Tasks ------------------------------------------------------------------------------------------

/// The higher number runs first. The task classes lie above 220.
using Priority = std::uint8_t;

/// Deleting a task unwinds its stack, so nothing above a wait may be `noexcept`.
using TaskBody = void (*)(void* argument);

/// Creates a task that is ready to run. The stack sizes are in bytes.
KVX10_EXPORT Status RtkCreateTask(const char* name, Priority priority,
                                  std::size_t supervisor_stack_size, std::size_t user_stack_size,
                                  TaskBody body, void* argument, TaskId& task);

/// Deletes another task, wherever it waits.
KVX10_EXPORT Status RtkDeleteTask(TaskId task);

KVX10_EXPORT Status RtkSetTaskPriority(TaskId task, Priority priority);

/// Waits until one of the bits of `events` has been sent to the calling task, and clears them.
KVX10_EXPORT Status RtkReceiveTaskEvent(std::uint32_t events, std::uint32_t timeout_us);

/// Suspends the calling task. A sleep of 0 yields until something else has happened, which makes it
/// the pause of a polling loop.
KVX10_EXPORT void RtkSleepTaskUsec(std::uint32_t duration_us);

// FIFOs ------------------------------------------------------------------------------------------

/// Creates a FIFO that holds messages of `capacity` bytes in all.
KVX10_EXPORT Status RtkCreateFifo(const char* name, std::size_t capacity, FifoId& fifo);

KVX10_EXPORT Status RtkDeleteFifo(FifoId fifo);

/// Appends a message. Never waits: answers `status::full` when it does not fit.
KVX10_EXPORT Status RtkWriteFifo(FifoId fifo, const void* message, std::size_t size);

/// Takes the next `size` bytes, waiting until they are there.
KVX10_EXPORT Status RtkReadFifo(FifoId fifo, void* message, std::size_t size,
                                std::uint32_t timeout_us);

// Semaphores -------------------------------------------------------------------------------------

KVX10_EXPORT Status RtkCreateSemaphoreEx(const char* name, std::uint32_t initial_count,
                                         std::uint32_t maximum_count, SemaphoreId& semaphore);

KVX10_EXPORT Status RtkAcquireSemaphore(SemaphoreId semaphore, std::uint32_t timeout_us);

/// Answers `status::full` when the count is at its maximum.
KVX10_EXPORT Status RtkReleaseSemaphore(SemaphoreId semaphore);

// Critical sections ------------------------------------------------------------------------------

KVX10_EXPORT Status RtkCreateCriticalSection(const char* name, CriticalSectionId& section);

/// Waits until no other task is inside. A task may enter again, and leaves as often as it entered.
KVX10_EXPORT Status RtkEnterCriticalSection(CriticalSectionId section);

/// Never waits, so a destructor may call it.
KVX10_EXPORT Status RtkLeaveCriticalSection(CriticalSectionId section);

// Time -------------------------------------------------------------------------------------------

/// A free-running counter of µs that wraps.
KVX10_EXPORT std::uint32_t RtkReadUsecCounter();

}  // namespace kvx10::platform
