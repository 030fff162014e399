/// What the manager keeps of the POWERLINK interfaces and of the nodes on them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/drive_frames.hpp>
#include <kvx10/platform/powerlink.hpp>

#include "network/coupling/state.hpp"

namespace kvx10::nc {

struct NcMod;

using platform::PlDataPoint;
using platform::PlIdent;
using platform::PlState;

/// The functions of the POWERLINK stack. All but the last must exist, also those never called.
struct PlkFunctionTable {
  platform::Bound<platform::symbols::plConfig> plConfig;
  platform::Bound<platform::symbols::plCECreate> plCECreate;
  platform::Bound<platform::symbols::plCEDelete> plCEDelete;
  platform::Bound<platform::symbols::plState> plState;
  platform::Bound<platform::symbols::plAction> plAction;
  platform::Bound<platform::symbols::plAcycOpen> plAcycOpen;
  platform::Bound<platform::symbols::plAcycClose> plAcycClose;
  platform::Bound<platform::symbols::plAcycRead> plAcycRead;
  platform::Bound<platform::symbols::plAcycInvite> plAcycInvite;
  platform::Bound<platform::symbols::plAcycWrite> plAcycWrite;
  platform::Bound<platform::symbols::plGetNodeInfo> plGetNodeInfo;

  template <class Request>
  platform::Status ask(PlIdent ident, Request& request) const {
    return platform::pl_action(plAction, ident, request);
  }
};

struct PlkIfRecord {
  std::uint8_t bus_number = 0;  ///< Stands for the interface in the names of its channels.
  std::uint8_t index = 0;       ///< In the configuration.
  std::uint32_t cycle_us = 0;
  std::uint32_t prescale = 1;  ///< A multiplexed station is served every so many cycles.
  std::uint32_t protocol_version = 1;
  std::uint8_t output_task_class = 0;  ///< 0: the outputs leave with the I/O scheduler.
  std::uint32_t net_cyc_us = 0;        ///< Cycle of the task that runs NetCyc here.
  bool can_multiplex = true;

  NcMod* broadcast_owner = nullptr;  ///< The drive that opened the broadcast channels.
  PlIdent broadcast_channel{};       ///< For node selection and the system download.
  PlIdent error_channel{};           ///< Makes manager errors visible on the bus.
  bool lacks_broadcast = false;      ///< The stack has no acyclic broadcast.

  MnPresRecord* block = nullptr;

  /// Long enough for a frame that has to wait behind a full queue, there and back.
  std::uint32_t acyclic_timeout_ticks() const {
    constexpr std::uint32_t max_queued_frames = 256;
    const std::uint32_t queued =
        cycle_us / 20 < max_queued_frames ? cycle_us / 20 : max_queued_frames;
    return cycle_us * queued / 5000 + 20;
  }
};

/// Where one item lies in a node's frame, in bytes. A length of 0 means that it is not mapped.
struct PdoEntry {
  std::uint16_t offset = 0;
  std::uint16_t length = 0;
};

/// Where the items of one drive channel lie in the node's two frames.
struct PdoMap {
  PdoEntry request;
  PdoEntry data_to_drive;

  PdoEntry response;
  PdoEntry status;
  PdoEntry monitor;
  PdoEntry data_from_drive;
  std::array<PdoEntry, drive_to_drive_records> drive_to_drive{};
};

/// The data points that bind a channel's buffers to the frames.
struct ChannelPoints {
  PlDataPoint request{};
  PlDataPoint response{};
  PlDataPoint status{};
  PlDataPoint monitor{};
  PlDataPoint data_to_drive{};
  PlDataPoint data_from_drive{};
  std::array<PlDataPoint, drive_to_drive_records> drive_to_drive{};
};

struct PlkNode {
  PlkIfRecord* interface = nullptr;  ///< Null on a software-drive interface.
  PlIdent ident{};
  PlIdent acyclic_channel{};
  bool multiplexed = false;
  bool mapping_defined = false;  ///< The object dictionary has given a PDO mapping.
  bool mapping_differs = false;  ///< Other drives cannot assume the basic mapping.

  /// The network time, which moves whenever a frame of the node has arrived.
  PlDataPoint net_time_point{};
  /// The same word as received in the software drive's task class, for couplings.
  std::uint32_t second_net_time_us = 0;
  PlDataPoint second_net_time_point{};
};

struct NetworkPowerlink {
  PlkFunctionTable functions;
  std::span<PlkIfRecord> interfaces;  ///< In the order of the configuration.
};

}  // namespace kvx10::nc
