/// The clock that the controller and the drives share, by which coupled values are dated.
#pragma once

namespace kvx10::nc {

struct NcList;

/// The data point that delivers the time at which a task class's cycle has begun.
inline constexpr const char* system_time_point = "%ID.SYSTIME";

/// For a stack that cannot describe task classes: finds out whether the outputs of class 1 leave
/// with the I/O scheduler's next tick, and so at a time that is known all the same.
void nwc_init_tc1_output_synchron(NcList& list);

}  // namespace kvx10::nc
