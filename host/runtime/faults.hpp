// Calls of platform functions that a test wants to fail.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <kvx10/host/controller.hpp>

namespace kvx10::host {

/// Takes one from a count and says true, unless it is 0. `forever` stays as it is.
inline bool count_down(unsigned& count) {
  if (count == 0) return false;
  if (count != forever) --count;
  return true;
}

/// At most one of these exists at a time.
class CallFaults {
 public:
  CallFaults() = default;
  CallFaults(const CallFaults&) = delete;
  CallFaults& operator=(const CallFaults&) = delete;
  ~CallFaults();

  void add(std::string_view function, CallFault fault);

  /// From now on every call is counted, of every function.
  void count_calls();
  [[nodiscard]] unsigned calls(std::string_view function) const;

  /// Counts a call of `function`, and tells the status with which it has to fail, or 0.
  friend platform::Status injected_fault(std::string_view function);
  /// Whether a call has to go through `injected_fault` at all.
  friend bool calls_are_watched();

 private:
  struct Entry {
    std::string function;
    CallFault fault;
  };

  platform::Status count_call(std::string_view function);

  /// Null until there is a fault or a count, which keeps the ordinary call down to one test.
  static inline CallFaults* armed_ = nullptr;
  std::vector<Entry> entries_;
  bool counting_ = false;
  std::map<std::string, unsigned, std::less<>> counts_;
};

inline bool calls_are_watched() { return CallFaults::armed_ != nullptr; }

inline platform::Status injected_fault(std::string_view function) {
  if (CallFaults::armed_ == nullptr) [[likely]] {
    return platform::status::ok;
  }
  return CallFaults::armed_->count_call(function);
}

}  // namespace kvx10::host
