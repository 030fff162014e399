/// The work that couplings between interfaces need in every cycle. Both functions return at once
/// in a task class that serves none.
#pragma once

#include <cstdint>

namespace kvx10::nc {

struct NcList;

/// Begins a cycle of the class: takes its time stamp from the platform's clock, unless the network
/// delivers it, and derives the times at which the cycle's outputs will leave.
void nw_coupling_timestamp_function(NcList& list, std::uint8_t task_class, std::uint32_t& time_us);

/// Copies the senders' values into the broadcast blocks of the receivers.
void nw_coupling_copy_function(NcList& list, std::uint8_t task_class);

}  // namespace kvx10::nc
