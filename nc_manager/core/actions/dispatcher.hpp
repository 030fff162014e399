/// Decides at once whether an action is refused, carried out on the spot or queued as a command.
#pragma once

#include "core/actions/action_call.hpp"

namespace kvx10::nc {

[[nodiscard]] NcStatus ncaction_hw_execute(const ActionCall& call);

}  // namespace kvx10::nc
