/// Shows a drive's status word in the axis structures of its channel.
#pragma once

#include <cstring>
#include <type_traits>

#include <kvx10/drive_status.hpp>

#include "core/records/records.hpp"

namespace kvx10::nc {

/// The inputs and the state of the controller. Only needed when the word has changed.
void show_drive_signals(const Channel& channel);

/// Writes a field of an application's structure only where it differs from `value`, bit for bit.
/// The result is the same, but a line of the cache that the cycle finds as it left it is only read,
/// and need not be written back once it is evicted.
template <class T>
  requires std::is_trivially_copyable_v<T>
void show(T& field, std::type_identity_t<T> value) {
  if (std::memcmp(&field, &value, sizeof(T)) != 0) field = value;
}

void show_error_indicators(KVX10AXIS_typ& axis, const AxisSignals& signals);

/// For a word that has just arrived: the movement, the homing and a running parameter sequence.
void follow_movement(const NcObj& object, AxisCycle& cycle, KVX10AXIS_typ& axis, DriveStatus status,
                     const AxisSignals& signals);

/// Takes the state from the library where that keeps one, else derives it for a tool's test.
void set_PLCopen_AxState(NcObj& object, AxisCycle& cycle, KVX10AXIS_typ& axis, LibraryKind library);

}  // namespace kvx10::nc
