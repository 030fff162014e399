#include "frame/library.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

#include <kvx10/platform/memory.hpp>

#include "frame/cycle/hooks.hpp"
#include "frame/log.hpp"
#include "frame/startup/attach.hpp"

namespace kvx10::mc {
namespace {

/// The records of the axes and channels start on a line of the cache each (see `McObj`).
constexpr std::size_t cache_line = 64;

/// How many records of each kind the machine needs.
struct Census {
  std::size_t modules = 0;
  std::size_t channels = 0;
  std::size_t can_nets = 0;

  [[nodiscard]] std::size_t bytes() const {
    // Each of the five spans may start up to a line behind the previous one's end.
    return sizeof(McList) + modules * sizeof(McObjRecord) +
           channels * (sizeof(McAxisData) + 2 * sizeof(McObj)) + can_nets * sizeof(McCanNet) +
           5 * cache_line;
  }
};

Census take_census(const NcList& nc_list) {
  Census census;
  for (const NcMod* nc_mod = nc_list.first_module;
       nc_mod != nullptr && census.modules < nc_list.module_count; nc_mod = nc_mod->next) {
    ++census.modules;
    // How many channels a drive has is known only later, when its network starts.
    census.channels += nc_mod->highest_channel;
    if (nc_mod->interface_kind == InterfaceKind::Can) {
      census.can_nets = std::max<std::size_t>(census.can_nets, nc_mod->interface_index + 1U);
    }
  }
  return census;
}

/// Constructs `count` records from the next line at `memory` on, and moves it on behind them.
template <class Record>
std::span<Record> carve(void*& memory, std::size_t count) {
  static_assert(std::is_trivially_destructible_v<Record> && alignof(Record) <= cache_line);
  const auto address = reinterpret_cast<std::uintptr_t>(memory);
  auto* first = reinterpret_cast<Record*>((address + cache_line - 1) / cache_line * cache_line);
  memory = std::uninitialized_value_construct_n(first, count);
  return {first, count};
}

StartResult allocate_list(Library& library) {
  const Census census = take_census(*library.p_nc_list);
  void* memory = nullptr;
  if (const platform::Status status = platform::TMP_alloc(census.bytes(), memory)) {
    return StartFailure{"error allocating global memory", status};
  }
  McList& list = carve<McList>(memory, 1).front();
  list.length = census.bytes();
  list.nc_list = library.p_nc_list;
  list.modules = carve<McObjRecord>(memory, census.modules);
  list.channels = carve<McAxisData>(memory, census.channels);
  list.axes = carve<McObj>(memory, 2 * census.channels);
  list.can_nets = carve<McCanNet>(memory, census.can_nets);
  library.p_mc_list = &list;
  return {};
}

/// The NC manager may look at any time, and must never find a function without its argument.
void install_hooks(McList& list) {
  NcList& nc_list = *list.nc_list;
  nc_list.begin_of_cycle.argument = nc_list.cyclic_data.argument = &list;
  std::atomic_thread_fence(std::memory_order_release);
  nc_list.begin_of_cycle.function = [](void* argument) {
    cyclicBeginFunction(*static_cast<McList*>(argument));
  };
  nc_list.cyclic_data.function = [](std::uint8_t task_class, void* argument) {
    TcFunctCyclicPlkData(task_class, *static_cast<McList*>(argument));
  };
}

void remove_hooks(NcList& nc_list) {
  nc_list.begin_of_cycle.function = nullptr;
  nc_list.cyclic_data.function = nullptr;
  std::atomic_thread_fence(std::memory_order_release);
  nc_list.begin_of_cycle.argument = nc_list.cyclic_data.argument = nullptr;
}

StartResult build(Library& library) {
  if (const auto failure = allocate_list(library)) return failure;
  McList& list = *library.p_mc_list;
  if (const auto failure = bind_services(list)) return failure;
  for (std::size_t index = 0; index < list.can_nets.size(); ++index) {
    bind_can_network(list.can_nets[index], static_cast<std::uint8_t>(index));
  }
  if (const auto failure = attach_axes(list)) return failure;
  install_hooks(list);
  return {};
}

}  // namespace

platform::Status initMCLibrary(Library& library) {
  const platform::Status status = request_nc_list(library.p_nc_list);
  if (status == platform::status::no_nc_manager) return status;
  StartResult failure = check_nc_list(status, library.p_nc_list);
  if (!failure) failure = build(library);
  if (!failure) {
    library.bind(*library.p_mc_list);
    return platform::status::ok;
  }
  log_problem(failure->text, failure->info);
  return to_underlying(ErrorCode::LibraryInitFailed);
}

void release_library(Library& library) {
  if (McList* list = library.p_mc_list) {
    remove_hooks(*list->nc_list);
    detach_axes(*list);
    platform::TMP_free(list->length, list);
  }
  library = {};
}

bool IsGlobalPointerAvailable(const Library& library, GlobalObject kind) {
  const McList* list = library.p_mc_list;
  if (list == nullptr) return false;
  switch (kind) {
    case GlobalObject::List:
    case GlobalObject::DataModuleRequest: return true;
    case GlobalObject::MessageText: return list->message.text_entry != nullptr;
    case GlobalObject::ParameterTrace: return list->parameter_trace != nullptr;
    case GlobalObject::NetworkTrace: return list->network_trace != nullptr;
  }
  return false;
}

}  // namespace kvx10::mc
