// Which values a drive channel sends to other drives, and which it receives.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/fb_id.hpp>
#include <kvx10/par_id.hpp>

namespace kvx10::mc {

struct McObj;

struct SendChannel {
  ParId par_id{};
  bool sending = false;
  bool reserved = false;         ///< The application asked for it by number.
  const McObj* owner = nullptr;  ///< On CAN, where all drives of a network share the channels.
};

struct ReceiveEntry {
  ParId par_id{};                 ///< The master's; `ParId::None` for a raw data point.
  const McObj* master = nullptr;  ///< For a raw data point the receiving axis itself.
  bool receiving = false;
  bool fixed = false;  ///< The application asked for it by number.
  std::uint8_t interpolation_mode = 0;

  // Of a raw data point.
  std::uint8_t station = 0;
  std::uint16_t bit_offset = 0;
  std::uint16_t data_type = 0;
  FbId user{};                   ///< The block that writes it on the controller, if one does.
  std::uint8_t* data = nullptr;  ///< Where that block writes.
};

inline constexpr std::size_t send_channel_count = 3;
inline constexpr std::size_t receive_entry_count = 5;
using SendChannels = std::array<SendChannel, send_channel_count>;
using ReceiveEntries = std::array<ReceiveEntry, receive_entry_count>;

/// By send channel: the parameter that names what is sent.
inline constexpr std::array<ParId, send_channel_count> send_channel_par_ids{
    ParId::SendChannel1Source, ParId::SendChannel2Source, ParId::SendChannel3Source};

struct ReceiveParIds {
  ParId position;  ///< Where the drive shows the value.
  ParId sender;
  ParId interpolation;
  ParId error;
};

/// By receive entry.
inline constexpr std::array<ReceiveParIds, receive_entry_count> receive_par_ids{{
    {ParId::ReceiveChannel1Position, ParId::ReceiveChannel1Sender,
     ParId::ReceiveChannel1Interpolation, ParId::ReceiveChannel1Error},
    {ParId::ReceiveChannel2Position, ParId::ReceiveChannel2Sender,
     ParId::ReceiveChannel2Interpolation, ParId::ReceiveChannel2Error},
    {ParId::ReceiveChannel3Position, ParId::ReceiveChannel3Sender,
     ParId::ReceiveChannel3Interpolation, ParId::ReceiveChannel3Error},
    {ParId::ReceiveChannel4Position, ParId::ReceiveChannel4Sender,
     ParId::ReceiveChannel4Interpolation, ParId::ReceiveChannel4Error},
    {ParId::ReceiveChannel5Position, ParId::ReceiveChannel5Sender,
     ParId::ReceiveChannel5Interpolation, ParId::ReceiveChannel5Error},
}};

}  // namespace kvx10::mc
