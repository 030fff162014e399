/// The actions that need no command, and so are also served while the object is busy.
#pragma once

#include <optional>

#include "core/actions/action_call.hpp"

namespace kvx10::nc {

/// Nothing when the action is not one of these.
[[nodiscard]] std::optional<NcStatus> serve_immediate_action(const ActionCall& call);

/// Has the idle task create a data module; answers the status of its FIFO.
[[nodiscard]] NcStatus request_data_module(NcList& list, DataModuleRequest& request, NcObj* object);

}  // namespace kvx10::nc
