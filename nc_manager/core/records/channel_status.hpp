/// A drive channel's status word, as the NC task shows it.
#pragma once

#include <array>

#include <kvx10/drive_status.hpp>
#include <kvx10/nc_object.hpp>

namespace kvx10::nc {

/// What the status word says of one axis or virtual axis.
struct AxisSignals {
  bool in_position = false;
  bool move_active = false;
  bool stopped_by_drive = false;
  bool sequence_done = false;
  bool error = false;
  bool warning = false;

  constexpr AxisSignals() = default;
  constexpr AxisSignals(DriveStatus status, const AxisStatusBits& bits)
      : in_position{status.has(bits.in_position)},
        move_active{status.has(bits.move_active)},
        stopped_by_drive{status.has(bits.stopped_by_drive)},
        sequence_done{status.has(bits.sequence_done)},
        error{status.has(bits.error)},
        warning{status.has(bits.warning)} {}

  /// Whether the drive has an error record for the manager to read.
  constexpr bool show_message() const { return error || warning; }
};

/// The last word from the drive, less the error bits whose reading has failed, with what it says
/// of each axis. The word changes seldom and is looked at in every cycle, so it is read out when
/// it changes.
class ChannelStatus {
 public:
  constexpr DriveStatus word() const { return word_; }
  /// Of the axis and of the virtual axis, in the order of `Channel::axes()`, so that the cycle
  /// finds them by the axis's place in the channel and need not read its object's type.
  constexpr const std::array<AxisSignals, 2>& signals() const { return signals_; }

  constexpr void set(DriveStatus word) {
    word_ = word;
    signals_ = {AxisSignals{word, real_axis_status_bits},
                AxisSignals{word, virtual_axis_status_bits}};
  }

  constexpr void clear(StatusBit bit) {
    DriveStatus word = word_;
    word.clear(bit);
    set(word);
  }

 private:
  DriveStatus word_;
  std::array<AxisSignals, 2> signals_;
};

}  // namespace kvx10::nc
