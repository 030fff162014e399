// Things that wait for some cycles, and leave in the order in which they came.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace kvx10::host {

template <class T>
class DelayLine {
 public:
  void push(T item, std::uint64_t due_cycle) { items_.emplace_back(due_cycle, std::move(item)); }

  /// The oldest item, once it is due.
  std::optional<T> pop(std::uint64_t cycle) {
    if (items_.empty() || items_.front().first > cycle) return std::nullopt;
    std::optional<T> item = std::move(items_.front().second);
    items_.pop_front();
    return item;
  }

  void clear() { items_.clear(); }

 private:
  std::deque<std::pair<std::uint64_t, T>> items_;
};

}  // namespace kvx10::host
