#include "network/transport.hpp"

#include "core/records/records.hpp"
#include "network/software_drive/mailbox.hpp"

namespace kvx10::nc {
namespace {

PlIdent channel_of(const PlkNode& node, AcycRoute route) {
  switch (route) {
    case AcycRoute::Own: return node.acyclic_channel;
    case AcycRoute::Broadcast: return node.interface->broadcast_channel;
    case AcycRoute::Errors: return node.interface->error_channel;
  }
  return PlIdent::None;
}

/// A simulated drive has a mailbox for each of its channels. The first always exists, and also
/// gets what is meant for a channel without one.
GdvMailbox& mailbox_of(NcMod& mod, unsigned channel) {
  GdvMailbox* own =
      channel < max_drive_channels ? mod.channels[channel].net.software.mailbox : nullptr;
  return own != nullptr ? *own : *mod.channels.front().net.software.mailbox;
}

}  // namespace

bool is_route_open(const NcMod& mod, AcycRoute route) {
  if (!mod.is_real()) return route == AcycRoute::Own;
  const PlkNode& node = mod.net.powerlink;
  return node.interface != nullptr && channel_of(node, route) != PlIdent::None;
}

platform::Status send_acyclic_frame(NcMod& mod, AcycRoute route, AcycFrame& frame,
                                    std::size_t length) {
  if (!is_route_open(mod, route)) return platform::status::not_found;
  if (!mod.is_real()) return GDV_AcycWrite(mailbox_of(mod, frame.channel()), frame, length);
  std::size_t written = 0;
  return mod.list->net.powerlink.functions.plAcycWrite(channel_of(mod.net.powerlink, route), &frame,
                                                       length, written);
}

platform::Status receive_acyclic_frame(NcMod& mod, unsigned channel, AcycFrame& frame,
                                       std::size_t capacity) {
  if (!mod.is_real()) {
    return GDV_AcycRead(mailbox_of(mod, channel), slice(mutable_bytes_of(frame), 0, capacity));
  }
  std::size_t length = 0;
  return mod.list->net.powerlink.functions.plAcycRead(mod.net.powerlink.acyclic_channel, &frame,
                                                      capacity, length);
}

}  // namespace kvx10::nc
