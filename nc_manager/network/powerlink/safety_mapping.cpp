#include <climits>

#include "network/drives.hpp"
#include "network/powerlink/data_points.hpp"
#include "network/powerlink/names.hpp"
#include "network/powerlink/pdo_mapping.hpp"

namespace kvx10::nc {
namespace {

using platform::PlDataPointKind;

constexpr std::uint16_t wrong_point_kind = 20953;
constexpr std::uint16_t wrong_length = to_underlying(NcStatus::WrongRecordLength);

// A safety frame has a header, and carries its payload twice. A long one has longer check sums.
constexpr int frame_header_size = 4;
constexpr int long_frame_bits = 224;

// What one channel takes of a frame that all channels share.
constexpr int shared_output_size = 4;
constexpr int shared_input_size = 10;

/// The safety data of one direction, as the stack describes them.
struct SafetyFrame {
  bool exists = false;
  char direction = '-';
  int offset = 0;   ///< Of the payload in the node's frame.
  int payload = 0;  ///< [bytes]
  bool is_long = false;
};

int payload_size(int bits) {
  constexpr int shortest_frame_bits = 88;
  const int bytes = bits / CHAR_BIT;
  if (bits >= long_frame_bits) return (bytes - 13) / 2;
  return std::max(0, (bytes - 11 + (bits < shortest_frame_bits ? 1 : 0)) / 2);
}

/// The manager only ever reads safety data, whoever sends them.
char direction_of(PlDataPointKind kind, bool to_drive) {
  if (kind == (to_drive ? PlDataPointKind::CrossTraffic : PlDataPointKind::Input)) {
    return to_underlying(PointDirection::FromDrive);
  }
  return to_drive && kind == PlDataPointKind::Output ? to_underlying(PointDirection::ReadBack)
                                                     : '-';
}

SafetyFrame find_frame(const NcMod& mod, const char* module, bool to_drive) {
  const FormattedText owner = formatted("%s%s", station_name(mod).c_str(), module);
  platform::PlDataPointInfo point{owner.c_str(), to_drive ? "TutaOUT" : "TutaIN"};
  if (mod.list->net.powerlink.functions.ask(PlIdent::None, point) != platform::status::ok)
    return {};
  return {.exists = true,
          .direction = direction_of(point.kind, to_drive),
          .offset = point.bit_offset / CHAR_BIT + frame_header_size,
          .payload = payload_size(point.bit_length),
          .is_long = point.bit_length >= long_frame_bits};
}

/// Gives the record `length` bytes of the payload from `start` on, if the frame `is_usable`.
template <std::size_t Capacity>
void place(SafetyRecord<Capacity>& record, const SafetyFrame& frame, bool is_usable, int start,
           int length) {
  if (!frame.exists) return;
  record.direction = frame.direction;
  if (frame.direction == '-') {
    record.status = wrong_point_kind;
  } else if (!is_usable || length > static_cast<int>(Capacity)) {
    record.status = wrong_length;
  } else if (start + length > frame.payload) {
    record.status = platform::status::object_not_mapped;
  } else {
    record.offset = static_cast<std::uint16_t>(frame.offset + start);
    record.length = static_cast<std::uint16_t>(length);
  }
}

template <std::size_t Capacity>
void place_share(SafetyRecord<Capacity>& record, const SafetyFrame& frame, int share, int size) {
  record.format = SafetyRecord<Capacity>::shared_point_format;
  place(record, frame, frame.payload % size == 0, share * size, size);
}

bool map_shared_module(NcMod& mod) {
  const SafetyFrame output = find_frame(mod, ".TutaMOTION1", true);
  const SafetyFrame input = find_frame(mod, ".TutaMOTION1", false);
  if (!output.exists && !input.exists) return false;
  int share = 0;
  for (Channel& channel : present_channels(mod)) {
    place_share(channel.net.safety.output, output, share, shared_output_size);
    place_share(channel.net.safety.input, input, share, shared_input_size);
    ++share;
  }
  return true;
}

void map_own_module(const NcMod& mod, Channel& channel) {
  const FormattedText module = formatted(".SS%u", channel.number + 1U);
  const SafetyFrame output = find_frame(mod, module.c_str(), true);
  const SafetyFrame input = find_frame(mod, module.c_str(), false);
  place(channel.net.safety.output, output, !output.is_long, 0, output.payload);
  place(channel.net.safety.input, input, true, 0, input.payload);
}

}  // namespace

void nc_net_Init_QMC_PDO_Mapping(NcMod& mod) {
  for (Channel& channel : mod.channels) {
    if (channel.present) continue;
    SafetyBlock& safety = channel.net.safety;
    safety.output.status = safety.input.status = to_underlying(NcStatus::ChannelNotPresent);
  }
  if (map_shared_module(mod)) return;
  for (Channel& channel : present_channels(mod)) map_own_module(mod, channel);
}

}  // namespace kvx10::nc
