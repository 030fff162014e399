#include "runtime/faults.hpp"

namespace kvx10::host {

void CallFaults::add(std::string_view function, CallFault fault) {
  // The runtime's own functions are known with and without their leading underscore.
  if (function.starts_with('_')) function.remove_prefix(1);
  entries_.push_back({std::string{function}, fault});
  armed_ = this;
}

platform::Status CallFaults::count_call(std::string_view function) {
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
