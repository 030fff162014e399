/*
 * Puts the manager's cyclic work into task classes, as a dynamic program where the platform has
 * those and otherwise as a task woken by an event at the beginning of each cycle.
 * `init_mc_taskclass_function` works out the class for a channel's cyclic data, and
 * `install_task_class_hook` adds a function from outside; both go through
 * `install_mc_taskclass_function`, which sets a class up once. They share the `NcList`, whose
 * `task_class_cycle_us` tells which classes are already running. Name, function and argument must
 * be in a slot before it is installed.
 */
#include "core/tasks/installation.hpp"

#include <atomic>
#include <optional>

#include "core/platform/log.hpp"
#include "core/records/records.hpp"
#include "core/tasks/task_functions.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

using platform::Status;
namespace status = platform::status;

constexpr std::uint8_t highest_nc_task_class = 4;
constexpr std::uint8_t highest_cyclic_data_class = 3;
// Used only between creation and subscription, because the final priority comes out of
// `SubscribeTaskclassYrEvent`.
constexpr platform::Priority priority_until_subscribed = 2;
constexpr std::size_t stack_size = 8192;
constexpr std::uint32_t begin_of_cycle_event = 1;

// The task keeps a pointer to its slot and reads the function from it in every cycle, so the slot
// must stay in place as long as the task exists. A wait that fails runs nothing and is simply
// repeated.
[[noreturn]] void run_every_cycle(void* slot_argument) {
  const auto& slot = *static_cast<const NcTaskSlot*>(slot_argument);
  for (;;) {
    if (platform::RtkReceiveTaskEvent(begin_of_cycle_event, platform::wait_forever) == status::ok) {
      slot.function(slot.argument);
    }
  }
}

bool fail(std::string_view text, Status info = status::ok) {
  log_error(text, info);
  return false;
}

bool nc_task_install(NcTaskSlot& slot) {
  std::uint32_t ident = 0;
  // Finding the name is the failure here: a task that already bears it would clash with the new
  // one.
  if (platform::RtkGetIdent(slot.name.data(), ident) == status::ok) {
    return fail("NC Task already exists");
  }
  const Status created =
      platform::RtkCreateTask(slot.name.data(), priority_until_subscribed, stack_size, stack_size,
                              run_every_cycle, &slot, slot.task);
  if (created != status::ok) return fail("Create NC Task (see info)", created);

  platform::Priority priority = 0;
  // The subscription needs the id of an existing task, hence the order create, subscribe, raise.
  // The call also fills in `priority`, which the next step gives to the task.
  slot.subscription =
      platform::SubscribeTaskclassYrEvent(slot.task_class, platform::TaskClassEvent::BeginOfCycle,
                                          slot.task, begin_of_cycle_event, priority);
  if (slot.subscription == platform::SubscriptionId::None) return fail("Subscribe NC Task");

  const Status raised = platform::RtkSetTaskPriority(slot.task, priority);
  return raised == status::ok || fail("Priority NC Task (see info)", raised);
}

bool nc_task_function_install_cyp(const PlatformFunctionSet& functions, NcTaskSlot& slot) {
  constexpr auto position = platform::ProgramPosition::BeforeApplication;
  const char* name = slot.name.data();
  // Only the extended call takes the name. With the plain one, the log entry further down is what
  // ties the program's id to the name.
  slot.program =
      functions.cypCreateDynamicProgEx
          ? functions.cypCreateDynamicProgEx(slot.function, slot.argument, slot.task_class,
                                             position, name)
          : functions.cypCreateDynamicProg(slot.function, slot.argument, slot.task_class, position);

  if (slot.program == platform::ProgramId::None) {
    log_error(formatted("Too few cyclic objects configured or task class Cyclic #%u not configured",
                        slot.task_class));
    return fail(formatted("%s: installation: cypCreateDynamicProg() failed", name));
  }
  if (!functions.cypCreateDynamicProgEx) {
    log_info(formatted("NC task \"%s\" created (Cyclic_%.8lx in task class Cyclic #%d)", name,
                       static_cast<unsigned long>(slot.program), slot.task_class));
  }
  return true;
}

/// What the deployment of an axis says, if anything.
std::optional<std::uint32_t> deployed_cyclic_data_class(NcObj& object) {
  if (object.deployment == nullptr) return std::nullopt;
  const auto task_class = object.deployment->cyclic_data_task_class;
  if (task_class) {
    write_info_net_trace_pardat4B(object.mod(), TraceScope::Object, object.type, object.channel,
                                  TraceInfo::CyclicDataTaskClass, *task_class);
  }
  return task_class;
}

Result<std::uint8_t> cyclic_data_class(NcMod& mod, const Channel& channel) {
  const auto of_axis = deployed_cyclic_data_class(*channel.axis);
  const auto of_virtual_axis = deployed_cyclic_data_class(*channel.virtual_axis);
  // Two deployments conflict only if both name a class and the classes differ. Axis 2 and virtual
  // axis 3 give an error; axis 2 and no value for the virtual axis give 2.
  if (of_axis && of_virtual_axis && of_axis != of_virtual_axis) {
    return error_of(ErrorCode::CyclicDataTaskClassConflict, channel.number + 1U);
  }
  // The axis comes first, then the virtual axis, then the class of the interface. The result may
  // be 0, which `init_mc_taskclass_function` takes as no class of its own.
  const std::uint32_t task_class =
      of_axis.value_or(of_virtual_axis.value_or(mod.interface().task_class));
  if (task_class > highest_cyclic_data_class) {
    return error_of(ErrorCode::CyclicDataTaskClassTooHigh, highest_cyclic_data_class);
  }
  return static_cast<std::uint8_t>(task_class);
}

bool serve_cyclic_data(NcList& list, std::uint8_t task_class, ErrorRecord& error) {
  TaskClassWork& work = list.tasks.of_class(task_class);
  if (!work.serves_cyclic_data) {
    log_info(formatted("%s: PLCopen_CyclicData activated", work.slot.name.data()));
  }
  work.serves_cyclic_data = install_mc_taskclass_function(list, task_class, error);
  return work.serves_cyclic_data;
}

}  // namespace

// The slot's function may run as soon as this succeeds, so whatever its argument points to must be
// ready beforehand.
bool install_in_task_class(const NcList& list, NcTaskSlot& slot, std::uint8_t task_class) {
  slot.task_class = task_class;
  if (list.functions.has_dynamic_programs()) {
    return nc_task_function_install_cyp(list.functions, slot);
  }
  return nc_task_install(slot) || fail(formatted("%s: Installation", slot.name.data()));
}

// Each id is tested by itself, so a slot whose installation stopped halfway can be taken down too.
// The subscription ends before the task does, so that no event is aimed at a deleted task.
void nc_task_delete(const NcList& list, NcTaskSlot& slot) {
  if (slot.program != platform::ProgramId::None) list.functions.cypDeleteDynamicProg(slot.program);
  if (slot.subscription != platform::SubscriptionId::None) {
    platform::UnsubscribeYrEvent(slot.subscription);
  }
  if (slot.task != platform::TaskId::None) platform::RtkDeleteTask(slot.task);
  // Only the name survives; class, function and argument have to be set again before another
  // installation.
  slot = {.name = slot.name};
}

// Accepts classes 0 to 4. The two times are read one after the other, so `cycle_us` may already be
// written when the second read fails.
ErrorCode nc_get_taskclass_info(std::uint8_t task_class, std::uint32_t& cycle_us,
                                std::uint32_t& max_cycle_us) {
  if (task_class > highest_nc_task_class) {
    log_error(formatted("Invalid task class number: %u", task_class));
    return ErrorCode::TaskClassInvalid;
  }
  if (const Status read = platform::GetTaskclassCycleTime(task_class, cycle_us)) {
    log_error(formatted("GetTaskclassCycleTime(%u)", task_class), read);
    return ErrorCode::CycleTimeUnreadable;
  }
  if (const Status read = platform::GetTaskclassMaxCycleTime(task_class, max_cycle_us)) {
    log_error(formatted("GetTaskclassMaxCycleTime(%u)", task_class), read);
    return ErrorCode::MaxCycleTimeUnreadable;
  }
  return ErrorCode::None;
}

bool install_mc_taskclass_function(NcList& list, std::uint8_t task_class, ErrorRecord& error) {
  // A cycle time other than zero marks the class as installed, which makes repeated calls harmless
  // to the running task. `task_class` must be at least 1, since `of_class` subtracts one for its
  // index.
  if (list.task_class_cycle_us[task_class] != 0) return true;

  std::uint32_t cycle_us = 0;
  if (const Status read = platform::GetTaskclassCycleTime(task_class, cycle_us)) {
    error = error_of(ErrorCode::CycleTimeUnreadable, read);
    return false;
  }
  TaskClassWork& work = list.tasks.of_class(task_class);
  // Both are set before the installation because a dynamic program is handed their values at
  // creation, and a task reads them from the slot.
  work.slot.function = mc_cyc_us_task_TK_begin_funct;
  work.slot.argument = &work;
  if (!install_in_task_class(list, work.slot, task_class)) {
    error = error_of(ErrorCode::CyclicDataTaskFailed);
    return false;
  }
  // Stored last, so a failed attempt leaves the mark at zero and the next call tries again.
  list.task_class_cycle_us[task_class] = cycle_us;
  return true;
}

// On success `task_class` is 0 if the channel stays in the manager's own class, otherwise the
// separate class that now serves its cyclic data. With the manager in class 1, a wanted 1 gives 0
// and a wanted 2 gives 2. `error` is written only on failure.
bool init_mc_taskclass_function(NcMod& mod, std::uint8_t channel, ErrorRecord& error,
                                std::uint8_t& task_class) {
  task_class = 0;
  const Result<std::uint8_t> wanted = cyclic_data_class(mod, mod.channels[channel]);
  if (!wanted) {
    error = wanted.error();
    return false;
  }
  if (*wanted == 0 || *wanted == mod.list->task_class) return true;
  // Comes after the test above, so a simulated module is refused only when it asks for a class
  // other than the manager's.
  if (!mod.is_real()) {
    error = error_of(ErrorCode::SimulationTaskClassNotNc);
    return false;
  }
  task_class = *wanted;
  return serve_cyclic_data(*mod.list, task_class, error);
}

void install_task_class_hook(NcList& list, TaskClassHookRequest& request, ErrorRecord& error) {
  TaskClassHook& hook = list.tasks.of_class(request.task_class).installed;
  if (!install_mc_taskclass_function(list, request.task_class, error)) {
    write_global_ncman_err_net_trace(list, error);
    request.status = TaskClassHookRequest::Status::Failed;
    return;
  }
  // The first function stays for the class; a later request changes nothing and still ends as
  // `Done`. `call` tests the function before it reads the argument, which is why the function is
  // written last.
  if (hook.function == nullptr) {
    // The class is already running, and must never see the function without its argument.
    hook.argument = request.hook.argument;
    std::atomic_thread_fence(std::memory_order_release);
    hook.function = request.hook.function;
  }
  request.status = TaskClassHookRequest::Status::Done;
}

}  // namespace kvx10::nc
