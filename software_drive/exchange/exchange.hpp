// The exchange with the NC manager through its buffers, at the start and at the end of a cycle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/drive_frames.hpp>

#include "exchange/cyclic_data.hpp"
#include "exchange/receive_channels.hpp"
#include "parameters/sources.hpp"

namespace kvx10::gdv {

/// What the cycle keeps of the exchange with the manager and with other drives. Every cycle reads
/// all of it, one line, so that it need not look into the records of the cyclic data, the receive
/// channels and the send channels while they have nothing to do. The monitor slot that the next
/// monitor's ParID binds, which only a parameter reads, lies with the cyclic data's settings.
struct Exchange {
  /// The code byte of the service channel, which also carries the trace's start and trigger bits.
  std::uint32_t request_code = 0;
  /// Of the last frame of cyclic data taken; a new one differs.
  std::uint32_t cyclic_data_counter = 0;
  CyclicDataHead cyclic_data;
  /// The send channels that may have a source: a channel's bit is set when it is given one, and
  /// cleared by the cycle once it finds the channel unbound, so that the cycle looks only at the
  /// channels that send.
  ChannelMask sending = 0;
  /// The receive channels that may run: a channel's bit is set when it starts, and cleared by the
  /// cycle once it finds the channel stopped. A channel only starts through `connect`, whose
  /// caller sets its bit, so every running channel is in the set.
  ChannelMask receiving = 0;
  std::array<WordPointer, 4> monitors{};
};

/// What an axis sends to other drives, which the cycle reads while `Exchange::sending`.
struct SendChannels {
  static constexpr std::size_t source_alignment = 32;
  // From a start on 32 bytes, sources whose size divides 32 never cross a line.
  static_assert(source_alignment % sizeof(PositionSource) == 0);

  /// Off while unbound. Each source lies on one cache line, so that a channel that sends costs the
  /// cycle one line.
  alignas(source_alignment) std::array<PositionSource, drive_to_drive_records> sources{};
};

void init_msg_first(GdvAxis& axis);

/// Serves the service channel, the cyclic data, the receive channels and the mailbox.
void gdv_com_cycle_start(GdvAxis& axis);

/// Reports the status, the monitor values, the cyclic data and the send channels.
void gdv_com_cycle_end(GdvAxis& axis);

void add_exchange_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
