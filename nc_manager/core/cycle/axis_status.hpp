/// Shows a drive's status word in the axis structures of its channel.
#pragma once

#include <kvx10/drive_status.hpp>

#include "core/records/records.hpp"

namespace kvx10::nc {

/// What the status word says of one axis or virtual axis, read out of the word once a cycle
/// instead of in each step that looks at it.
struct AxisSignals {
  bool in_position = false;
  bool move_active = false;
  bool stopped_by_drive = false;
  bool sequence_done = false;
  bool error = false;
  bool warning = false;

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

/// The inputs and the state of the controller. Only needed when the word has changed.
void show_drive_signals(const Channel& channel);

void show_error_indicators(KVX10AXIS_typ& axis, AxisSignals signals);

/// For a word that has just arrived: the movement, the homing and a running parameter sequence.
void follow_movement(NcObj& object, KVX10AXIS_typ& axis, DriveStatus status, AxisSignals signals);

/// Takes the state from the library where that keeps one, else derives it for a tool's test.
void set_PLCopen_AxState(NcObj& object, KVX10AXIS_typ& axis, LibraryKind library);

}  // namespace kvx10::nc
