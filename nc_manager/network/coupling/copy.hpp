/// The work that couplings between interfaces need in every cycle. Both functions return at once
/// in a task class that serves none.
#pragma once

#include <cstdint>

#include "core/records/records.hpp"

namespace kvx10::nc {

/// The platform's clock, for a cycle whose network delivers no time stamp.
std::uint32_t platform_time_us(const NcList& list);

void stamp_output_times(NetworkCoupling& coupling, std::uint8_t task_class, std::uint32_t time_us);

/// Begins a cycle of the class: takes its time stamp from the platform's clock, unless the network
/// delivers it, and derives the times at which the cycle's outputs will leave. Inline, and its work
/// out of line: a class that stamps nothing with the network's time, the common case, costs two
/// tests and saves no registers.
inline void nw_coupling_timestamp_function(NcList& list, std::uint8_t task_class,
                                           std::uint32_t& time_us) {
  NetworkCoupling& coupling = list.net.coupling;
  if (coupling.system_time_unavailable) time_us = platform_time_us(list);
  if (coupling.stamping_classes.has(task_class)) stamp_output_times(coupling, task_class, time_us);
}

/// Copies the senders' values into the broadcast blocks of the receivers.
void nw_coupling_copy_function(NcList& list, std::uint8_t task_class);

}  // namespace kvx10::nc
