// Ties the library's records to the NC manager's objects and the application's axis structures.
#pragma once

#include "frame/startup/binding.hpp"

namespace kvx10::mc {

/// Fills the records of every drive, channel and axis of a list that has just been laid out.
[[nodiscard]] StartResult attach_axes(McList& list);

/// Takes every pointer to the library's records out of the NC objects again.
void detach_axes(McList& list);

}  // namespace kvx10::mc
