// The cyclic frames of the emulated bus, and what lies where in them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <kvx10/host/powerlink_description.hpp>

namespace kvx10::host {

inline constexpr unsigned highest_node = 253;

inline constexpr std::size_t frame_size = 1500;
using Frame = std::array<std::uint8_t, frame_size>;

/// Where the block "KVX10_MC_BROADCAST" begins in the controller's own frame.
inline constexpr std::size_t broadcast_block_offset = 16;

/// A mapping ends before this byte; the safety module's data follow.
inline constexpr std::uint16_t safety_offset = 1024;

/// The controller's side of a node's cyclic traffic: its part of the I/O images.
struct Wire {
  Frame to_node{};
  Frame from_node{};
  std::uint32_t net_time_us = 0;  ///< When `from_node` last arrived.
};

/// The frames that a node hears on its bus.
class FrameSource {
 public:
  /// The latest frame of a node, or the controller's own. It stays in place; empty when there is
  /// no such sender.
  [[nodiscard]] virtual MutableBytes frame_from(unsigned node) = 0;

 protected:
  ~FrameSource() = default;
};

[[nodiscard]] std::string station_name(const std::string& bus, unsigned node);

/// The two entries to the drive, then the seven from it, in the order of their sub-indices.
[[nodiscard]] std::array<PdoEntry, 9> entries_of(const ChannelMapping& mapping);

/// The data points of a drive's safety module.
[[nodiscard]] std::vector<DataPointDescription> safety_points(const std::string& station,
                                                              const DriveDescription& drive);

enum class SafetyData : std::uint8_t { Control, Status };

/// Where one channel's payload lies within those points.
[[nodiscard]] PdoEntry safety_payload(const DriveDescription& drive, SafetyData data,
                                      unsigned channel);

}  // namespace kvx10::host
