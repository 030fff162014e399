/// The actions that take the normal command of an axis or a virtual axis.
#pragma once

#include "core/actions/action_call.hpp"

namespace kvx10::nc {

/// The caller has the command's busy byte.
[[nodiscard]] Verdict serve_axis_action(const ActionCall& call);

}  // namespace kvx10::nc
