// The master's side of `MasterSendInit`. The block keeps the send lock exactly as long as a request
// is under way, and the master's `coupling` record then says which channel it is for.
#pragma once

#include <cstdint>

#include "frame/network/master_send.hpp"

namespace kvx10::mc {

// `begin_…` finds the channel that sends the ParID, or asks for one; the caller has taken the send
// lock and frees it unless `started` is set. `await_…` ends when the channel sends.

struct SendStart {
  std::uint8_t index = 0;
  bool started = false;
};

[[nodiscard]] Obstacle begin_send(const MasterSendRecord& request, ParId par_id, SendStart& start);
[[nodiscard]] Obstacle await_send(const MasterSendRecord& request);

// On CAN the channels are the network's, and the library sets them with a list of its own.
[[nodiscard]] Obstacle begin_can_send(const MasterSendRecord& request, ParId par_id,
                                      SendStart& start);
[[nodiscard]] Obstacle await_can_send(const MasterSendRecord& request);

}  // namespace kvx10::mc
