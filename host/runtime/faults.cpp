#include "runtime/faults.hpp"

#include "runtime/runtime.hpp"

namespace kvx10::host {

namespace {

/// The runtime's own functions are known with and without their leading underscore.
std::string_view plain_name(std::string_view function) {
  if (function.starts_with('_')) function.remove_prefix(1);
  return function;
}

}  // namespace

CallFaults::~CallFaults() {
  armed_ = nullptr;
  Runtime::follow_watching();
}

void CallFaults::add(std::string_view function, CallFault fault) {
  entries_.push_back({std::string{plain_name(function)}, fault});
  armed_ = this;
  Runtime::follow_watching();
}

void CallFaults::count_calls() {
  counting_ = true;
  armed_ = this;
  Runtime::follow_watching();
}

unsigned CallFaults::calls(std::string_view function) const {
  const auto found = counts_.find(plain_name(function));
  return found != counts_.end() ? found->second : 0;
}

platform::Status CallFaults::count_call(std::string_view function) {
  if (counting_) {
    const std::string_view name = plain_name(function);
    const auto found = counts_.find(name);
    if (found != counts_.end()) {
      ++found->second;
    } else {
      counts_.emplace(name, 1);
    }
  }
  platform::Status result = platform::status::ok;
  for (auto& [name, fault] : entries_) {
    if (name != function) continue;
    if (fault.nth > 1) {
      --fault.nth;
    } else if (count_down(fault.times)) {
      result = fault.status;
    }
  }
  return result;
}

}  // namespace kvx10::host
