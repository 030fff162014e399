/// The actions of `Subject::Network`: initialising drives again, and asking where a drive is.
#pragma once

#include "core/actions/action_call.hpp"

namespace kvx10::nc {

[[nodiscard]] Verdict serve_network_action(const ActionCall& call);

}  // namespace kvx10::nc
