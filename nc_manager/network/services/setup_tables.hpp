/// Reads the parameters of a setup from a table, and saves its results. For the idle task.
#pragma once

#include <string_view>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct InternalParList;
struct NcObj;

/// Idle message 17: appends the parameters of a table to the list, and leaves room for one more.
Result<> rzt_cmd_setup_ini_apt_par(NcObj& axis, std::string_view table, InternalParList& list);

/// Saves the results of the axis's setup, and sets the setup structure's `done`.
Result<> rzt_save_setup_parameters(NcObj& axis);

}  // namespace kvx10::nc
