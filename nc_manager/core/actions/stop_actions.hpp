/// The actions that become high-priority commands, and so get through to a busy axis.
#pragma once

#include "core/actions/action_call.hpp"

namespace kvx10::nc {

constexpr bool is_stop_action(NcAction action) {
  return is_one_of(action, actions::stop, actions::halt, actions::stop_setup);
}

[[nodiscard]] Verdict serve_stop_action(const ActionCall& call);

}  // namespace kvx10::nc
