// The library has no task of its own: the NC manager calls these in every cycle.
#pragma once

#include <cstdint>

#include "frame/records/mc_list.hpp"

namespace kvx10::mc {

/// In the NC task class: runs each channel's axis and virtual axis, then its cyclic data, and then
/// the CAN networks.
void cyclicBeginFunction(McList& list);

/// In another task class: exchanges the cyclic data of the channels that are assigned to it.
void TcFunctCyclicPlkData(std::uint8_t task_class, McList& list);

}  // namespace kvx10::mc
