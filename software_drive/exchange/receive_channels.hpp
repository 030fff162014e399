// The network receive channels, through which an axis follows a position that another axis sends or
// that lies in the interface's frame memory.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include <kvx10/bytes.hpp>
#include <kvx10/gdv/int_flo.hpp>

namespace kvx10::gdv {

struct GdvAxis;
class ParameterTable;

enum class DataPointType : std::uint32_t {
  I4 = 4,
  UI1 = 5,
  UI2 = 6,
  UI4 = 7,
  Position = 64,         ///< Whole units and a fraction.
  StampedPosition = 65,  ///< The same, and a time stamp that changes with every sample.
  TimedPosition = 66,    ///< The same, but a sample waits until its time has come.
};

/// How a channel fills the cycles between two time-stamped samples.
enum class Interpolation : std::uint32_t {
  None = 0,
  Linear = 1,  ///< Reaches each sample at constant speed when the next one is due.
  Quadratic = 2,
  QuadraticDamped = 4,
};

enum class ChannelState : std::uint32_t { Running = 0, Off = 3, TimedOut = 5 };

class ReceiveChannel {
 public:
  /// Follows the data point that `source` begins with, which is new every `period_us`. A running
  /// channel keeps its position; any other starts at the source's.
  void connect(Bytes source, DataPointType type, std::uint32_t period_us, std::uint32_t cycle_us);

  void set_ipl_mode(Interpolation mode);

  /// Advances a running channel by one cycle.
  void get_cyclic_data(std::uint32_t time_us);

  IntFlo position;
  ChannelState state = ChannelState::Off;
  Interpolation interpolation = Interpolation::Linear;

 private:
  IntFlo sample() const;
  bool take_new_stamp(std::uint32_t time_us);
  void steer_towards(IntFlo sample);

  Bytes source_;
  DataPointType type_ = DataPointType::Position;
  std::uint16_t last_stamp_ = 0;
  std::uint32_t cycles_without_sample_ = 0;
  std::uint32_t timeout_cycles_ = 1;

  float cycle_share_ = 1;  ///< Of the sample period.
  float speed_ = 0;        ///< In units per cycle.
  float acceleration_ = 0;
};

/// Describes the raw data point that the next channel to ask for one is connected to.
struct DataPointSettings {
  std::uint32_t bit_offset = 0;
  DataPointType type = DataPointType::I4;
  std::uint32_t period_us = 0;  ///< 0 for every cycle.
};

/// A set of receive or send channels, a bit each.
using ChannelMask = std::uint8_t;

constexpr ChannelMask channel_bit(std::size_t index) {
  return static_cast<ChannelMask>(1U << index);
}

/// The index of the lowest channel in a set that is not empty.
inline std::size_t first_channel(ChannelMask channels) {
  return static_cast<std::size_t>(std::countr_zero(channels));
}

struct ReceiveChannels {
  /// Advances the channels of `may_run` that run, and returns those of them that still do. The
  /// exchange keeps the set (`Exchange::receiving`), so that a cycle reads no channel that has not
  /// started since it last found it stopped.
  ChannelMask get_cyclic_data(ChannelMask may_run, std::uint32_t time_us) {
    ChannelMask running = 0;
    for (ChannelMask rest = may_run; rest != 0; rest &= rest - 1) {
      const std::size_t index = first_channel(rest);
      ReceiveChannel& channel = channels[index];
      if (channel.state != ChannelState::Running) continue;
      channel.get_cyclic_data(time_us);
      if (channel.state == ChannelState::Running) running |= channel_bit(index);
    }
    return running;
  }

  ChannelMask bit_of(const ReceiveChannel& channel) const {
    return channel_bit(static_cast<std::size_t>(&channel - channels.data()));
  }

  std::array<ReceiveChannel, 5> channels{};
  DataPointSettings data_point;
};

void add_receive_channel_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
