// Receiving from the network. A kernel can read data points of its interface's memory and nothing
// else, so for the time of one request that memory is the sender's frame.

#include <utility>

#include "axis.hpp"
#include "drive/parameters/extras.hpp"

namespace kvx10::host {
namespace {

using enum ParId;

constexpr std::uint16_t interface_memory = 0;
constexpr std::array send_channels{SendChannel1Source, SendChannel2Source, SendChannel3Source};

DriveError receive_data_point(gdv::GdvAxis& axis, Extras& extras, ParId receiver,
                              MutableBytes frame) {
  if (frame.empty()) return ErrorCode::ParameterOutOfRange;
  extras.interface.memory = frame;
  return pass_to_kernel(axis, gdv::make_write(receiver, interface_memory, DataPointBitOffset));
}

DriveError receive_send_channel(gdv::GdvAxis& axis, Extras& extras, ParId receiver,
                                MutableBytes frame, std::size_t index) {
  const std::size_t offset =
      offsetof(FromDriveFrame, drive_to_drive) + index * sizeof(DriveToDriveRecord);
  const auto settings =
      std::exchange(axis.receive.data_point,
                    {static_cast<std::uint32_t>(8 * offset), gdv::DataPointType::Position});
  const DriveError error = receive_data_point(axis, extras, receiver, frame);
  axis.receive.data_point = settings;
  return error;
}

/// `station` is the sender's node number + 256 × its channel.
DriveError configure(gdv::GdvAxis& axis, Extras& extras, const gdv::ParWrite& write,
                     std::uint16_t station, ParId sent) {
  const unsigned node = station & 0xFFU;
  if (sent == DataPointBitOffset) {
    return receive_data_point(axis, extras, write.id, extras.sources.node_frame(node));
  }
  for (std::size_t index = 0; index < send_channels.size(); ++index) {
    if (sent != send_channels[index]) continue;
    return receive_send_channel(axis, extras, write.id,
                                extras.sources.channel_frame(node, station >> 8U), index);
  }
  return pass_to_kernel(axis, write);
}

constexpr auto receiver_row(ParId id) {
  return gdv::ParRow<Extras>::list_command<configure>(id, {SenderStation, SenderChannel});
}

constexpr std::array rows{receiver_row(ReceiveChannel1Sender), receiver_row(ReceiveChannel2Sender),
                          receiver_row(ReceiveChannel3Sender), receiver_row(ReceiveChannel4Sender),
                          receiver_row(ReceiveChannel5Sender)};

}  // namespace

void add_coupling_parameters(gdv::ParameterTable& table) { table.add<extras_of>(rows); }

}  // namespace kvx10::host
