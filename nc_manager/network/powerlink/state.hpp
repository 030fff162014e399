/// What the manager keeps of the POWERLINK interfaces and of the nodes on them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/drive_frames.hpp>

#include "network/coupling/state.hpp"

namespace kvx10::nc {

struct NcMod;
struct PlkFunctionTable;

/// An ident of the stack, or the handle of one of its channels or data points; 0 is none.
using PlkHandle = std::uint32_t;

struct PlkIfRecord {
  bool valid = false;           ///< The interface has been identified.
  std::uint8_t bus_number = 0;  ///< Stands for the interface in the names of its channels.
  std::uint8_t index = 0;       ///< In the configuration.
  std::uint32_t cycle_us = 0;
  std::uint32_t prescale = 1;  ///< A multiplexed station is served every so many cycles.
  std::uint32_t protocol_version = 1;
  std::uint8_t output_task_class = 0;  ///< 0: the outputs leave with the I/O scheduler.
  std::uint32_t net_cyc_us = 0;        ///< Cycle of the task that runs NetCyc here.
  bool can_multiplex = true;

  NcMod* broadcast_owner = nullptr;  ///< The drive that opened the broadcast channels.
  PlkHandle broadcast_channel = 0;   ///< For node selection and the system download.
  PlkHandle error_channel = 0;       ///< Makes manager errors visible on the bus.
  bool lacks_broadcast = false;      ///< The stack has no acyclic broadcast.

  MnPresRecord* block = nullptr;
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
  PlkHandle request = 0;
  PlkHandle response = 0;
  PlkHandle status = 0;
  PlkHandle monitor = 0;
  PlkHandle data_to_drive = 0;
  PlkHandle data_from_drive = 0;
  PlkHandle drive_to_drive = 0;
};

struct PlkNode {
  PlkIfRecord* interface = nullptr;  ///< Null until the interface has been identified.
  PlkHandle ident = 0;
  PlkHandle acyclic_channel = 0;
  bool multiplexed = false;
  bool mapping_defined = false;  ///< The object dictionary has given a PDO mapping.
  bool mapping_differs = false;  ///< Other drives cannot assume the basic mapping.

  /// The network time, which moves whenever a frame of the node has arrived.
  PlkHandle net_time_point = 0;
  /// The same word as received in the software drive's task class, for couplings.
  std::uint32_t second_net_time_us = 0;
  PlkHandle second_net_time_point = 0;
};

struct NetworkPowerlink {
  PlkFunctionTable* functions = nullptr;
  std::span<PlkIfRecord> interfaces;  ///< In the order of the configuration.
  bool has_safety_points = false;
};

}  // namespace kvx10::nc
