/// The places in which the manager keeps its tasks.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/nc_records.hpp>
#include <kvx10/platform/kernel.hpp>
#include <kvx10/platform/task_classes.hpp>

namespace kvx10::nc {

struct NcList;

inline void call(const TaskClassHook& hook, std::uint8_t task_class) {
  if (const auto function = hook.function) function(task_class, hook.argument);
}

/// A task, or the dynamic cyclic program that takes its place where the platform has those.
struct NcTaskSlot {
  std::array<char, 24> name{};
  std::uint8_t task_class = 0;
  platform::TaskId task{};
  platform::SubscriptionId subscription{};
  platform::ProgramId program{};

  /// What runs in every cycle of the class.
  platform::CyclicFunction function = nullptr;
  void* argument = nullptr;
};

/// What the manager does in one task class. In the NC task class only `installed` applies.
struct TaskClassWork {
  NcList* list = nullptr;
  std::uint8_t number = 0;
  NcTaskSlot slot;

  TaskClassHook installed;  ///< By `actions::install_task_class_hook`.
  bool serves_net_cyc = false;
  bool serves_cyclic_data = false;
  bool serves_software_drive = false;
};

struct Tasks {
  NcTaskSlot cyclic;
  NcTaskSlot link;
  NcTaskSlot idle;
  std::array<TaskClassWork, max_task_class> classes{};
  bool link_init_posted = false;

  /// `number` is 1 to `max_task_class`.
  TaskClassWork& of_class(std::uint8_t number) { return classes[number - 1U]; }
};

}  // namespace kvx10::nc
