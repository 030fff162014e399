/// The status word that every drive channel sends in each cycle.
#pragma once

#include <cstdint>

namespace kvx10 {

enum class StatusBit : std::uint32_t {
  ReferenceSwitch = 1U << 0,
  PositiveEndSwitch = 1U << 1,
  NegativeEndSwitch = 1U << 2,
  Trigger1 = 1U << 3,
  Trigger2 = 1U << 4,
  Enable = 1U << 5,
  TraceTriggered = 1U << 6,
  VirtualSequenceDone = 1U << 7,
  ControllerOn = 1U << 8,
  Homed = 1U << 9,
  InPosition = 1U << 10,
  MoveActive = 1U << 11,
  StoppedByDrive = 1U << 12,
  SequenceDone = 1U << 13,
  VirtualError = 1U << 14,
  VirtualWarning = 1U << 15,
  Error = 1U << 16,
  Warning = 1U << 17,
  LagWarning = 1U << 18,
  DriveReady = 1U << 19,
  Synchronous = 1U << 20,  ///< The drive's cycle is locked to the network's.
  VirtualInPosition = 1U << 22,
  VirtualMoveActive = 1U << 23,
  VirtualStoppedByDrive = 1U << 24,
  Simulation = 1U << 25,
  BrakeReleased = 1U << 26,
};

struct DriveStatus {
  std::uint32_t word = 0;

  constexpr bool has(StatusBit bit) const { return (word & static_cast<std::uint32_t>(bit)) != 0; }
  constexpr void clear(StatusBit bit) { word &= ~static_cast<std::uint32_t>(bit); }
  constexpr void set(StatusBit bit, bool on = true) {
    clear(bit);
    if (on) word |= static_cast<std::uint32_t>(bit);
  }

  constexpr bool controller_on() const { return has(StatusBit::ControllerOn); }

  friend constexpr bool operator==(DriveStatus, DriveStatus) = default;
};
static_assert(sizeof(DriveStatus) == 4);

/// The bits that the axis and the virtual axis of a channel each have one of.
struct AxisStatusBits {
  StatusBit in_position;
  StatusBit move_active;
  StatusBit stopped_by_drive;
  StatusBit sequence_done;
  StatusBit error;
  StatusBit warning;

  /// Whether the drive has an error record for the manager to read.
  constexpr bool show_message(DriveStatus status) const {
    return status.has(error) || status.has(warning);
  }
};

inline constexpr AxisStatusBits real_axis_status_bits{
    StatusBit::InPosition,   StatusBit::MoveActive, StatusBit::StoppedByDrive,
    StatusBit::SequenceDone, StatusBit::Error,      StatusBit::Warning};

inline constexpr AxisStatusBits virtual_axis_status_bits{
    StatusBit::VirtualInPosition,   StatusBit::VirtualMoveActive, StatusBit::VirtualStoppedByDrive,
    StatusBit::VirtualSequenceDone, StatusBit::VirtualError,      StatusBit::VirtualWarning};

}  // namespace kvx10
