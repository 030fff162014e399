// The controller's cyclic task classes, and the two ways to run in one: as a task that receives an
// event at the begin of every cycle, or as a dynamic cyclic program.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kvx10/export.hpp>
#include <kvx10/platform/kernel.hpp>
#include <kvx10/platform/symbols.hpp>

namespace kvx10::platform {

/// 1, the most urgent, to `task_class_count`.
using TaskClassNumber = std::uint8_t;
inline constexpr TaskClassNumber task_class_count = 8;

enum class SubscriptionId : std::uint32_t { None = 0 };
enum class ProgramId : std::uint32_t { None = 0 };
enum class TaskClassHandle : std::uint32_t { None = 0 };

/// Both fail for a class that is not configured.
KVX10_EXPORT Status GetTaskclassCycleTime(TaskClassNumber task_class, std::uint32_t& cycle_us);
KVX10_EXPORT Status GetTaskclassMaxCycleTime(TaskClassNumber task_class,
                                             std::uint32_t& tolerance_us);

enum class TaskClassEvent : std::uint8_t { BeginOfCycle = 1 };

/// Sends the bits `task_events` to `task` in every cycle of the class (see `RtkReceiveTaskEvent`).
/// At `priority` the task runs ahead of the class's programs. Returns `None` on failure.
KVX10_EXPORT SubscriptionId SubscribeTaskclassYrEvent(TaskClassNumber task_class,
                                                      TaskClassEvent event, TaskId task,
                                                      std::uint32_t task_events,
                                                      Priority& priority);

KVX10_EXPORT Status UnsubscribeYrEvent(SubscriptionId subscription);

using CyclicFunction = void (*)(void* argument);

/// Where a dynamic program stands among the application's programs of its class.
enum class ProgramPosition : std::uint8_t { AfterApplication = 0, BeforeApplication = 1 };

namespace symbols {

/// Calls `function(argument)` in every cycle of the class. Both return `None` on failure.
inline constexpr Symbol<ProgramId(CyclicFunction function, void* argument,
                                  TaskClassNumber task_class, ProgramPosition position)>
    cypCreateDynamicProg{"_cypCreateDynamicProg"};
inline constexpr Symbol<ProgramId(CyclicFunction function, void* argument,
                                  TaskClassNumber task_class, ProgramPosition position,
                                  const char* name)>
    cypCreateDynamicProgEx{"_cypCreateDynamicProgEx"};
inline constexpr Symbol<Status(ProgramId program)> cypDeleteDynamicProg{"_cypDeleteDynamicProg"};

/// The program that the caller runs in; `None` outside the task classes.
inline constexpr Symbol<ProgramId()> TcGetCurrentProgramId{"_TcGetCurrentProgramId"};

/// The class of a program; 0 for an unknown one.
inline constexpr Symbol<TaskClassNumber(ProgramId program)> cypGetTcNo{"_cypGetTcNo"};

/// Writes the name of a class into `name` and returns it; null when the class is not configured.
inline constexpr Symbol<const char*(TaskClassNumber task_class, char* name, std::size_t capacity)>
    TcNo2Name{"_TcNo2Name"};
inline constexpr Symbol<TaskClassHandle(const char* name)> TcGetHandle{"_TcGetHandle"};

/// The time from the begin of a cycle to the release of its outputs, in µs.
inline constexpr Symbol<std::uint32_t(TaskClassHandle task_class)>
    TcInfoGetCycleOutputReleaseDisplacement{"_TcInfoGetCycleOutputReleaseDisplacement"};
inline constexpr Symbol<Priority(TaskClassHandle task_class)> TcInfoGetCyclicPriority{
    "_TcInfoGetCyclicPriority"};

/// A number from the controller's registry, or `fallback` when the key does not exist.
inline constexpr Symbol<std::uint32_t(const char* key, std::uint32_t fallback)> YRRegDirectGetLong{
    "_YRRegDirectGetLong"};

}  // namespace symbols

/// The registry key of task class 1's output displacement in µs.
inline constexpr const char* class_1_output_displacement_key =
    "CYCLICSYSTEM/TASKCLASSES/TC#1/OutputDisplacement";

}  // namespace kvx10::platform
