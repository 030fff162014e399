/// The actions of the three traces: the network's, a single drive's and the multi-axis one.
#pragma once

#include "core/actions/action_call.hpp"

namespace kvx10::nc {

/// `Subject::NetworkTrace`, which needs no command.
[[nodiscard]] Verdict serve_network_trace_action(const ActionCall& call);

[[nodiscard]] Verdict serve_module_part_action(const ActionCall& call);
[[nodiscard]] Verdict serve_parameter_trace_action(const ActionCall& call);

}  // namespace kvx10::nc
