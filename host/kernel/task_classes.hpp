// The cyclic task classes. One cycle of a class is, in this order: the plants, the input copies,
// the subscribed tasks, the programs and the output copies.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include <kvx10/bytes.hpp>
#include <kvx10/host/machine.hpp>
#include <kvx10/platform/task_classes.hpp>

#include "kernel/scheduler.hpp"

namespace kvx10::host {

class SymbolRegistry;

class CyclicClass {
 public:
  /// The order of the programs within a cycle. An observer only watches what the others did.
  enum class Rank : std::uint8_t { BeforeApplication, Application, AfterApplication, Observer };

  enum class Direction : std::uint8_t { Input, Output };
  struct Copy {
    std::uint32_t id = 0;
    Direction direction = Direction::Input;
    Bytes from;
    void* to = nullptr;
  };

  CyclicClass(TaskClass number, TaskClassDescription timing, Scheduler& scheduler);
  CyclicClass(const CyclicClass&) = delete;
  CyclicClass& operator=(const CyclicClass&) = delete;

  [[nodiscard]] const TaskClassDescription& timing() const { return timing_; }

  /// Leaves room for a task just ahead of the class and for one just behind it.
  [[nodiscard]] platform::Priority priority() const {
    return static_cast<platform::Priority>(250 - 3 * number_.number);
  }

  void add_plant(Plant& plant) { plants_.push_back(&plant); }

  void add_copy(const Copy& copy) { copies_[to_underlying(copy.direction)].push_back(copy); }
  bool remove_copy(std::uint32_t id);

  void subscribe(platform::SubscriptionId id, Task& task, std::uint32_t events);
  bool unsubscribe(platform::SubscriptionId id);
  /// A deleted task gets no more events. Its subscriptions stay until they are unsubscribed.
  void forget_subscriber(const Task& task);

  /// Both may be called from a program, also from the one that is removed. A program's body is
  /// called with its argument in each cycle.
  void add_program(platform::ProgramId id, Rank rank, platform::CyclicFunction body,
                   void* argument);
  bool remove_program(platform::ProgramId id);

 private:
  struct Subscription {
    platform::SubscriptionId id;
    Task* task;  ///< Null once it is deleted, so that a cycle needs no look-up of its id.
    std::uint32_t events;
  };
  struct Program {
    platform::ProgramId id;  ///< `None` once it is removed.
    Rank rank;
    platform::CyclicFunction body;
    void* argument;
  };

  void start_task();
  void begin_cycle(Duration instant);
  /// One piece with its wait, its programs' loop and its copies, which it passes through in every
  /// cycle.
  [[gnu::flatten]] void run_cycles();
  void run_programs();
  /// Out of line, so that a cycle without a removed program saves no registers for it.
  [[gnu::noinline]] void forget_removed_programs();
  void copy(Direction direction) const;

  TaskClass number_;
  TaskClassDescription timing_;
  Scheduler& scheduler_;
  Task* task_ = nullptr;
  bool released_ = false;
  bool has_removed_programs_ = false;

  std::vector<Plant*> plants_;
  std::array<std::vector<Copy>, 2> copies_;
  std::vector<Subscription> subscriptions_;
  std::list<Program> programs_;
};

class TaskClasses {
 public:
  TaskClasses(const Machine& machine, Scheduler& scheduler);

  /// Null for a class that is not configured.
  [[nodiscard]] CyclicClass* find(platform::TaskClassNumber number);

  /// To be called before `task` is deleted.
  void forget_subscriber(const Task& task);

  /// Ids of programs, subscriptions and copies carry their class in the low bits.
  [[nodiscard]] static std::uint32_t make_id(platform::TaskClassNumber number,
                                             std::uint32_t serial) {
    return serial << 4U | number;
  }
  [[nodiscard]] static platform::TaskClassNumber class_in(std::uint32_t id) { return id & 0xFU; }

  /// An id that no other of the platform's has, and none of the application's programs.
  [[nodiscard]] std::uint32_t new_id(platform::TaskClassNumber number) {
    return make_id(number, ++last_serial_);
  }

  static void offer(SymbolRegistry& registry);

 private:
  std::array<std::optional<CyclicClass>, platform::task_class_count> classes_;
  std::uint32_t last_serial_ = 1U << 24;
};

}  // namespace kvx10::host
