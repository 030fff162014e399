#include "frame/cycle/hooks.hpp"

#include "frame/cycle/axis_init.hpp"
#include "frame/cycle/channel_init.hpp"
#include "frame/cyclic/can_channels.hpp"
#include "frame/cyclic/exchange.hpp"

namespace kvx10::mc {

void cyclicBeginFunction(McList& list) {
  // A channel's step reads again what the steps of its axis and virtual axis have just read, so it
  // follows them while those lines are at hand. The steps of the other axes read nothing that it
  // writes, and it reads nothing that they write but its module's size table, which an axis of a
  // simulated drive sets as it sends its parameters: a channel first needs the table for its
  // selector's slot, and whether another of the module's axes has set it by then is a matter of
  // how far the channels have come, in either order. A channel that has had much to do ends the
  // channels' work in this cycle, and the next cycle goes on behind it; the axes are followed in
  // every cycle but a virtual axis that has been given up for good, whose records no other pass of
  // the cycle reads.
  McAxisData* const resumed = list.channels.data() + list.next_channel;
  McObj* pair = list.axes.data();  // For each channel its axis, then its virtual axis.
  bool channels_done = true;
  for (McAxisData& channel : list.channels) {
    McObj& axis = pair[0];
    run_axis(axis);
    if (!channel.virtual_axis_given_up && run_axis(pair[1])) channel.virtual_axis_given_up = true;
    pair += 2;
    if (&channel < resumed || !channels_done) continue;
    if (run_channel(channel, axis) == Effort::Heavy) {
      list.next_channel = static_cast<std::size_t>(&channel - list.channels.data()) + 1;
      channels_done = false;
    }
  }
  if (!channels_done) return;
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
