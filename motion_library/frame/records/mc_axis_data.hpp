// What an axis and the virtual axis beside it share: the resources of their drive channel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <kvx10/nc_records.hpp>

#include "frame/records/cam_table.hpp"
#include "frame/records/cyclic_data.hpp"
#include "frame/records/dfb_pool.hpp"
#include "frame/records/encoder.hpp"
#include "frame/records/network_channels.hpp"
#include "frame/records/try_lock.hpp"

namespace kvx10::mc {

struct McCanNet;
struct McList;
struct McObj;

/// What a step of a channel has done. Clearing a channel and logging take too long to do them for
/// many channels in one cycle.
enum class Effort : bool { Light, Heavy };

/// One drive.
struct McObjRecord {
  McList* list = nullptr;
  NcMod* nc_mod = nullptr;
  const CycSizeTable* sizes = nullptr;
  McCanNet* can_net = nullptr;         ///< Null unless the drive is on CAN.
  std::uint16_t index_on_network = 0;  ///< Among the drives of that CAN network.
};

/// Binds a latch of the drive to the touch probe that has armed it.
struct TriggerSlot {
  static constexpr std::uint8_t free = 255;

  std::uint16_t latch = 0;  ///< Its index in the pool; 0 for none yet.
  std::uint8_t owner = free;
};

/// The controller settings that speed control has to put back.
struct SavedController {
  float speed_gain = 0;
  float speed_integral_time = 0;
  float prediction_time = 0;
  ParId actual_position_source{};
};

/// What blocks could not undo because the drive was lost. The frame does it when it is back.
struct PendingRestore {
  std::optional<SavedController> controller;
  bool torque_limiter = false;
};

struct ChannelLocks {
  std::uint8_t dfb = 0;
  KeyedLock cyclic_data;
  KeyedLock power_meter;
  KeyedLock velocity_control;
  KeyedLock send;
  KeyedLock receive;
  KeyedLock compensation_check;
  KeyedLock deviation_compensation;
};

/// How many six-byte records the drive has received under each index of a parameter sequence, since
/// the library started; 0 for an index that has had none.
struct SequenceRecordCounts {
  static constexpr std::uint16_t first_index = 1;
  static constexpr std::uint16_t last_index = 10;

  std::array<std::uint16_t, last_index> counts{};

  [[nodiscard]] static constexpr bool is_index(std::uint16_t index) {
    return index >= first_index && index <= last_index;
  }
  /// Of a valid index.
  [[nodiscard]] std::uint16_t& of(std::uint16_t index) { return counts[index - first_index]; }
};

/// Starts on a line of the cache, as `McObj` does. What the begin of cycle reads and writes of a
/// running channel that has no slots with values lies in its first line: the members up to
/// `cyclic`, whose state, marks, exchange and ring come first. The frames and the task class of the
/// exchange are kept here, so that the cycle does not read the NC manager's record of them; the
/// channel's axis, which the cycle has at hand from its own pass, lies behind. The read records and
/// the write slots follow the exchange.
struct alignas(64) McAxisData {
  /// The NC manager's. A coupling follows its master's sent values through it, having read this
  /// line of the master's channel already.
  ChannelCyclicData* data_points = nullptr;
  // The frames of the exchange, taken from `data_points` when it is set up (`CheckDataPoints`):
  // the manager creates and re-creates the points only while the drive's network is being
  // initialised, and the exchange is always set up anew after that. `frames()` gives them.
  std::uint8_t* to_drive_frame = nullptr;
  std::uint8_t* from_drive_frame = nullptr;
  std::uint8_t to_drive_frame_length = 0;
  std::uint8_t from_drive_frame_length = 0;
  bool unusable = false;  ///< One of the two axes is not for the library, and so neither is.
  /// An external encoder has been given a record; until then the cycle need not look at them.
  bool encoder_attached = false;
  /// Which of `send_channels` send, a bit each. A coupling checks its master's channel in every
  /// cycle, and finds them here on the line that the master's begin of cycle reads. Kept with
  /// `sending` by `start_sending`, `stop_sending` and `forget_sending`.
  std::uint8_t sending_set = 0;
  /// `sending_channels` are a CAN network's, which other drives start too: `sending_set` does
  /// not tell of them.
  bool sends_on_network = false;
  /// The data points' task class is the NC task's: a running channel exchanges in the begin of
  /// cycle. Taken with the frames.
  bool exchanges_in_nc_class = false;
  /// The begin of cycle has given the virtual axis up for good (`run_axis`), and steps it no more.
  bool virtual_axis_given_up = false;
  CyclicData cyclic;

  McObj* axis = nullptr;
  McObj* virtual_axis = nullptr;
  McObjRecord* module = nullptr;
  bool valid = false;  ///< The cyclic data run.
  ChannelLocks locks;
  std::array<ExternalEncoder, 4> encoders{};  ///< The virtual encoder, then encoders 1 to 3.
  /// The send channels that carry the drive's values: `send_channels`, or on CAN those of its
  /// network (`bind`). It lies on the line of `send_channels`, so that a coupling that looks at
  /// its master's network in every cycle reads that line alone.
  SendChannels* sending_channels = nullptr;
  SendChannels send_channels{};
  ReceiveEntries receive_entries{};
  PendingRestore pending_restore;

  std::array<std::uint16_t, 4> output_configurations{};  ///< Of digital I/O instances 1 to 4.
  std::array<TriggerSlot, 8> trigger_slots{};
  DfbResources dfb;
  SequenceRecordCounts sequences;  ///< Shared by the axis and the virtual axis.
  CamTable cams;

  /// Makes `drive` the channel's; on CAN its values go out through the `network`'s send channels.
  void bind(McObjRecord& drive, SendChannels* network = nullptr) {
    module = &drive;
    sending_channels = network != nullptr ? network : &send_channels;
    sends_on_network = network != nullptr;
  }

  [[nodiscard]] ExchangeFrames frames() const {
    return {{to_drive_frame, to_drive_frame_length}, {from_drive_frame, from_drive_frame_length}};
  }
  void take_frames(const ExchangeFrames& frames) {
    to_drive_frame = frames.to_drive.data();
    from_drive_frame = frames.from_drive.data();
    to_drive_frame_length = static_cast<std::uint8_t>(frames.to_drive.size());
    from_drive_frame_length = static_cast<std::uint8_t>(frames.from_drive.size());
  }

  /// Whether the drive's values go out on the channel of `index` (below `send_channel_count`).
  [[nodiscard]] bool sends(std::size_t index) const {
    if (sends_on_network) return (*sending_channels)[index].sending;
    return (sending_set & sending_bit(index)) != 0;
  }

  /// Of the channel's own `send_channels`.
  void start_sending(std::size_t index, const SendChannel& channel) {
    send_channels[index] = channel;
    sending_set = static_cast<std::uint8_t>(channel.sending ? sending_set | sending_bit(index)
                                                            : sending_set & ~sending_bit(index));
  }
  void stop_sending(std::size_t index) {
    send_channels[index].sending = false;
    sending_set = static_cast<std::uint8_t>(sending_set & ~sending_bit(index));
  }
  void forget_sending() {
    send_channels = {};
    sending_set = 0;
  }

  [[nodiscard]] bool on_can() const { return module->can_net != nullptr; }
  [[nodiscard]] const CycSizeTable& sizes() const { return *module->sizes; }

  static constexpr unsigned sending_bit(std::size_t index) { return 1U << index; }
};

}  // namespace kvx10::mc
