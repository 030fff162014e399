// What the drives of one CAN network share.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/can_network.hpp>

#include "frame/records/network_channels.hpp"
#include "frame/records/try_lock.hpp"

namespace kvx10::mc {

struct McCanNet {
  CanNetworkStructure* object = nullptr;  ///< Null when the NC manager has refused it.
  std::uint8_t module_count = 0;
  std::uint8_t configured_slots = 0;
  std::uint8_t started_slots = 0;
  KeyedLock send_lock;
  KeyedLock receive_lock;
  SendChannels send_channels{};
  std::array<CanChannelRecord, can_channel_slots> channel_records{};  ///< By drive.
};

}  // namespace kvx10::mc
