#include "core/lifecycle/kernel_objects.hpp"

#include "core/idle/idle_task.hpp"
#include "core/idle/messages.hpp"
#include "core/platform/log.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

struct KernelObject {
  const char* name;
  ErrorCode exists;
  ErrorCode not_created;
};

struct Section {
  KernelObject object;
  platform::CriticalSectionId Locks::*id;
};

using enum ErrorCode;
constexpr KernelObject idle_fifo{"Kvx10MsgFifo", MessageFifoExists, MessageFifoCreateFailed};
constexpr KernelObject idle_task{"Kvx10NcIdleTask", IdleTaskExists, IdleTaskCreateFailed};
constexpr Section sections[] = {
    {{"Kvx10CmdSema", CommandSectionExists, CommandSectionCreateFailed}, &Locks::busy_bytes},
    {{"Kvx10NetTrCritS", TraceSectionExists, TraceSectionCreateFailed}, &Locks::net_trace},
    {{"Kvx10GlVarCritS", GlobalSectionExists, GlobalSectionCreateFailed}, &Locks::variables},
    {{"Kvx10NwcCritS", CouplingSectionExists, CouplingSectionCreateFailed}, &Locks::coupling},
};

constexpr std::size_t idle_stack_size = 0x4000;
constexpr unsigned lowest_idle_priority = 10;
constexpr unsigned highest_idle_priority = 220;

template <class Create>
Result<> create_once(const KernelObject& object, Create create) {
  std::uint32_t ident = 0;
  if (platform::RtkGetIdent(object.name, ident) == platform::status::ok) return object.exists;
  const platform::Status status = create(object.name);
  if (status != platform::status::ok) return error_of(object.not_created, status);
  return {};
}

platform::Priority idle_priority(std::uint32_t wanted) {
  if (wanted > highest_idle_priority) {
    log_warning(formatted("PrioNcIdleTask > 220 => %u", lowest_idle_priority));
  } else if (wanted >= lowest_idle_priority) {
    return static_cast<platform::Priority>(wanted);
  } else if (wanted != 0) {
    log_warning(formatted("PrioNcIdleTask < %u => %u", lowest_idle_priority, lowest_idle_priority));
  }
  return lowest_idle_priority;
}

Result<> create_idle_fifo(NcList& list) {
  const std::size_t capacity = list.modules.size() * idle_messages_per_module * sizeof(NcMessage);
  return create_once(idle_fifo, [&](const char* name) {
    return platform::RtkCreateFifo(name, capacity, list.idle_fifo);
  });
}

Result<> create_idle_task(NcList& list) {
  set_text(list.tasks.idle.name, idle_task.name);
  return create_once(idle_task, [&](const char* name) {
    return platform::RtkCreateTask(name, idle_priority(list.config.idle_task_priority),
                                   idle_stack_size, idle_stack_size, nc_man, &list,
                                   list.tasks.idle.task);
  });
}

}  // namespace

Result<> create_kernel_objects(NcList& list) {
  if (const Result<> fifo = create_idle_fifo(list); !fifo) return fifo;
  if (const Result<> task = create_idle_task(list); !task) return task;
  for (const Section& section : sections) {
    const Result<> created = create_once(section.object, [&](const char* name) {
      return platform::RtkCreateCriticalSection(name, list.locks.*section.id);
    });
    if (!created) return created;
  }
  return {};
}

}  // namespace kvx10::nc
