// The kernel's named objects: tasks, FIFOs, semaphores and critical sections.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <kvx10/arithmetic.hpp>
#include <kvx10/platform/kernel.hpp>

#include "kernel/scheduler.hpp"

namespace kvx10::host {

struct NamedTask {
  Task* task = nullptr;
};

struct Fifo {
  std::vector<std::uint8_t> ring;
  std::size_t first = 0;
  std::size_t fill = 0;
};

struct Semaphore {
  std::uint32_t count = 0;
  std::uint32_t maximum = 0;
};

/// Held by one task at a time, which may enter it again.
struct CriticalSection {
  const Task* owner = nullptr;
  std::uint32_t depth = 0;
  bool contended = false;  ///< Another task has found it held, and waits to be told it is free.

  /// Enters unless another task is inside.
  bool try_enter(const Task& task) {
    if (owner != nullptr && owner != &task) {
      contended = true;
      return false;
    }
    owner = &task;
    ++depth;
    return true;
  }
};

/// An id is an object's position counted from 1, and is never given out twice.
class KernelObjects {
 public:
  /// 0 when there is no such object.
  [[nodiscard]] std::uint32_t ident_of(std::string_view name) const {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (!name.empty() && objects_[i]->name == name) return static_cast<std::uint32_t>(i + 1);
    }
    return 0;
  }

  [[nodiscard]] platform::Status check_new_name(const char* name) const {
    if (name == nullptr || *name == '\0') return platform::status::invalid_name;
    return ident_of(name) == 0 ? platform::status::ok : platform::status::already_exists;
  }

  template <class Id, class Object>
  platform::Status add(const char* name, Object object, Id& id) {
    if (const auto refusal = check_new_name(name)) return refusal;
    objects_.push_back(std::make_unique<Entry>(Entry{name, std::move(object)}));
    id = Id{static_cast<std::uint32_t>(objects_.size())};
    if constexpr (std::is_same_v<Object, CriticalSection>) {
      sections_.resize(objects_.size(), &no_section);
      sections_.back() = &std::get<CriticalSection>(objects_.back()->object);
      section_count_ = sections_.size();
    }
    return platform::status::ok;
  }

  /// Null unless `id` names a living object of this kind. An object stays at its address.
  template <class Object, class Id>
  [[nodiscard]] Object* find(Id id) const {
    const std::size_t index = to_underlying(id) - 1U;
    return index < objects_.size() ? std::get_if<Object>(&objects_[index]->object) : nullptr;
  }

  /// Calls `use` with the critical section that `id` names, found in a table of the sections
  /// alone, since the NC manager enters and leaves one for each of its channels in every cycle, and
  /// gives back what it gives. An id beyond the last section is refused; any other id that names no
  /// section finds `no_section`, which is held by a task that never runs: a call finds it held, so
  /// that only the way of a held section has to tell it apart (`names_no_section`).
  template <class Use>
  platform::Status with_section(platform::CriticalSectionId id, Use use) const {
    const std::size_t index = to_underlying(id) - 1U;
    if (index >= section_count_) [[unlikely]] {
      return platform::status::not_found;
    }
    return use(*sections_[index]);
  }
  [[nodiscard]] static bool names_no_section(const CriticalSection& section) {
    return &section == &no_section;
  }

  template <class Id>
  void remove(Id id) {
    const std::size_t index = to_underlying(id) - 1U;
    *objects_[index] = {};
    if (index < sections_.size()) sections_[index] = &no_section;
  }

  template <class Object, class Visit>
  void for_each(Visit visit) {
    for (const auto& entry : objects_) {
      if (auto* object = std::get_if<Object>(&entry->object)) visit(*object);
    }
  }

 private:
  struct Entry {
    std::string name;
    std::variant<std::monostate, NamedTask, Fifo, Semaphore, CriticalSection> object;
  };

  /// Never entered, left or changed: its holder is no task that runs.
  static CriticalSection no_section;

  std::vector<std::unique_ptr<Entry>> objects_;
  /// At the index of each critical section's id, `no_section` elsewhere; ends with the last
  /// section.
  std::vector<CriticalSection*> sections_;
  std::size_t section_count_ = 0;  ///< Of `sections_`, which a look-up reads without its end.
};

}  // namespace kvx10::host
