#include "frame/cycle/hooks.hpp"

#include "frame/cycle/axis_init.hpp"
#include "frame/cycle/channel_init.hpp"
#include "frame/cyclic/can_channels.hpp"
#include "frame/cyclic/exchange.hpp"

namespace kvx10::mc {

void cyclicBeginFunction(McList& list) {
  for (McObj& axis : list.axes) run_axis(axis);

  // A channel that has had much to do ends the cycle's work; the next cycle goes on behind it.
  while (list.next_channel < list.channels.size()) {
    if (run_channel(list.channels[list.next_channel++]) == Effort::Heavy) return;
  }
  list.next_channel = 0;

  for (McCanNet& net : list.can_nets) start_can_channels(net);
}

void TcFunctCyclicPlkData(std::uint8_t task_class, McList& list) {
  for (McAxisData& channel : list.channels) {
    if (channel.data_points->task_class != task_class) continue;
    if (channel.unusable || !channel.axis->nc_object->channel_present) continue;
    ProcessCyclicPlkData(channel);
    ProcessMonitorData(channel);
  }
}

}  // namespace kvx10::mc
