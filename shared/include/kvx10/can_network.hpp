// The application structure of a CAN network's NC object, through which the library starts the
// cyclic data to the drives on that network.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/traces.hpp>

namespace kvx10 {

inline constexpr std::size_t can_channel_slots = 8;

/// What one channel sends in every cycle. It stays the library's memory.
struct CanChannelRecord {
  std::array<std::uint8_t, 8> data{};
  std::array<std::uint8_t, 8> size_map{};  ///< At the first byte of a value its size, else 0.
};

/// A slot is configured unless both words are 0.
struct CanChannelSlot {
  std::uint32_t word;
  std::uint16_t identifier;  ///< 0 until the channel has been started.
  std::uint16_t reserved;
};

struct CanNetworkStructure {
  ObjectHeader header;
  // For `actions::start_can_channel`.
  std::uint8_t slot_index;
  std::uint8_t reserved[3];
  Ptr32<CanChannelRecord> record;

  CanChannelSlot slots[can_channel_slots];
  MessageBlock message;
};
KVX10_ASSERT_SIZE(CanNetworkStructure, 208);

}  // namespace kvx10
