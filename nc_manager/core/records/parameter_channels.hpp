/// The state of the two ways by which parameters reach a drive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/axis.hpp>
#include <kvx10/drive_frames.hpp>

#include "core/records/command.hpp"

namespace kvx10::nc {

/// Whom a request is for. The drive gets only the channel; the type goes into the network trace.
struct Addressee {
  NcObjectType type{};
  std::uint8_t channel = 0;
};

/// The cyclic parameter channel of one drive channel. Its slots lie in the channel's frames.
struct CyclicChannel {
  bool pending = false;  ///< A request waits for its answer.
  bool silent = false;   ///< It is traced only if the answer is an error.
  NcObjectType object_type{};
  std::uint32_t requested_in_cycle = 0;
  ParId last_response{};        ///< `ParId::None` after a time-out.
  std::uint8_t trace_bits = 0;  ///< Of `CycParSlot::code`; every request carries them on.
};

/// One acyclic request and what became of it.
struct AcyclicExchange {
  AcycFrame request;
  std::size_t length = 0;  ///< Of the request, header included.
  Addressee addressee;
  bool silent = false;  ///< It is traced only if the answer is an error.
  bool waiting = false;
  std::uint32_t sent_at = 0;  ///< In the unit of `AcyclicChannel::timeout`.
};

/// The acyclic parameter channel of one drive.
struct AcyclicChannel {
  BusyByte busy = false;
  std::uint8_t sequence = 0;
  /// In ticks of the platform for a real drive, else in NC cycles.
  std::uint32_t timeout = 0;

  AcyclicExchange exchange;
  AcycFrame response;
  /// By channel, for the parallel cam transfer.
  std::array<AcyclicExchange, max_drive_channels> parallel{};

  std::uint8_t most_retries = 0;  ///< That a request has ever needed.
  std::uint32_t total_retries = 0;
  std::array<std::uint8_t, max_drive_channels> last_trace_status{};
};

}  // namespace kvx10::nc
