/// The commands that the NC task queues by itself: it fetches the drive's errors and homing
/// results, sends changed overrides and watches a running setup.
#pragma once

#include <kvx10/axis.hpp>

namespace kvx10::nc {

struct AxisCycle;
struct AxisSignals;
struct NcMod;
struct NcObj;

/// For an axis or a virtual axis of `mod`. What finds the object busy is tried again in the next
/// cycle.
void queue_automatic_commands(const NcMod& mod, NcObj& object, AxisCycle& cycle,
                              const KVX10AXIS_typ& axis, const AxisSignals& signals);

}  // namespace kvx10::nc
