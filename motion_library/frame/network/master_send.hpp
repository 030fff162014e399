// Makes a value of one drive available on another: the master's drive sends it on one of its send
// channels, and the slave's drive receives it in one of its receive entries.
//
// A block calls `MasterSendInit` from one state, with the same arguments, until there is no
// obstacle. How far the work has come follows from the locks that the block holds meanwhile.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/mc/coupling_memory.hpp>

#include "frame/block/step.hpp"
#include "frame/records/can_net.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// The block's keys for the master's side and for the slave's.
struct SendKeys {
  std::uint8_t& list;
  std::uint8_t& channels;
};
using ReceiveKeys = SendKeys;

struct MasterSendRecord {
  FbId fb;
  McObj& master;
  /// Without them the master sends already, on `send_number`.
  std::optional<SendKeys> send_keys;
  McObj* slave = nullptr;  ///< Without one the value is only sent.
  std::optional<ReceiveKeys> receive_keys;

  /// `ParId::None` is the master's position, or what it sends on `send_number` if it does already.
  ParId par_id{};
  std::uint8_t send_number = 0;     ///< 1 to 3; 0 takes any.
  std::uint8_t receive_number = 0;  ///< 1 to 5; 0 takes any.
  std::optional<std::uint8_t> interpolation_mode;

  /// The block no longer wants the value: it goes `idle()` unless the work has begun.
  bool released = false;
  /// It has seen a new edge: it gets `restart()` unless the work has begun.
  bool restarted = false;
  /// The number of the command that it has announced to the slave: it is `aborted()` when another
  /// has followed, and fails in `ErrorStop`.
  std::optional<std::uint8_t> command;
  bool movement = false;  ///< A list on CAN belongs to that command.
};

/// `link` is complete when there is no obstacle.
[[nodiscard]] Obstacle MasterSendInit(const MasterSendRecord& request, MasterLink& link);

/// The number, 1 to 3, of the channel on which the axis's drive sends the ParID; 0 for none.
[[nodiscard]] std::uint8_t FindMasterSendChannel(const McObj& axis, ParId par_id);

/// Those of the axis's drive channel, or on CAN those of its network.
[[nodiscard]] inline SendChannels& send_channels_of(const McObj& axis) {
  return *axis.channel->sending_channels;
}

[[nodiscard]] inline bool on_same_channel(const McObj& a, const McObj& b) {
  return a.channel == b.channel;
}

}  // namespace kvx10::mc
