#include "powerlink/frames.hpp"

namespace kvx10::host {
namespace {

using platform::PlDataPointKind;

/// A safety frame has a header, and carries its payload twice.
constexpr unsigned safety_header_size = 4;
constexpr unsigned safety_frame_distance = 64;

unsigned payload_per_channel(SafetyData data) { return data == SafetyData::Control ? 4 : 10; }

unsigned safety_frame_size(unsigned payload) { return 2 * payload + (payload <= 8 ? 11 : 13); }

}  // namespace

std::string station_name(const std::string& bus, unsigned node) {
  return bus + ".ST" + std::to_string(node);
}

std::array<PdoEntry, 9> entries_of(const ChannelMapping& m) {
  return {m.request,          m.data_to_drive,   m.response,          m.status,
          m.monitor,          m.data_from_drive, m.drive_to_drive[0], m.drive_to_drive[1],
          m.drive_to_drive[2]};
}

std::vector<DataPointDescription> safety_points(const std::string& station,
                                                const DriveDescription& drive) {
  std::vector<DataPointDescription> points;
  const auto add_pair = [&](const std::string& module, unsigned offset, unsigned channels) {
    for (const SafetyData data : {SafetyData::Control, SafetyData::Status}) {
      const bool to_drive = data == SafetyData::Control;
      const unsigned size = safety_frame_size(channels * payload_per_channel(data));
      points.push_back({.owner = station + module,
                        .variable = to_drive ? "TutaOUT" : "TutaIN",
                        .node = static_cast<std::uint8_t>(drive.node),
                        .bit_offset = static_cast<std::uint16_t>(8 * offset),
                        .bit_length = static_cast<std::uint16_t>(8 * size),
                        .kind = to_drive ? PlDataPointKind::Output : PlDataPointKind::Input});
    }
  };
  if (drive.safety == SafetyModule::Shared) {
    add_pair(".TutaMOTION1", safety_offset, drive.channel_count());
  } else if (drive.safety == SafetyModule::PerChannel) {
    for (unsigned channel = 0; channel < drive.channel_count(); ++channel) {
      add_pair(".SS" + std::to_string(channel + 1), safety_offset + channel * safety_frame_distance,
               1);
    }
  }
  return points;
}

PdoEntry safety_payload(const DriveDescription& drive, SafetyData data, unsigned channel) {
  const unsigned length = payload_per_channel(data);
  const unsigned distance =
      drive.safety == SafetyModule::PerChannel ? safety_frame_distance : length;
  return {static_cast<std::uint16_t>(safety_offset + safety_header_size + channel * distance),
          static_cast<std::uint16_t>(length)};
}

}  // namespace kvx10::host
