// The block that gives an axis its reference position.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// Speeds, directions and the edge come from the homing group of the axis structure, as the drive
/// last received it. Modes that move the axis need the controller on. A virtual axis takes
/// `Default`, `Direct`, `PeriodOffset`, `Restore` and `AxisStructure`.
enum class HomingMode : std::uint8_t {
  Default = 0,            ///< The mode that the axis structure had when the axis was initialised.
  Direct = 1,             ///< The present position becomes `Position`.
  SwitchGate = 2,         ///< The reference switch, of which every edge counts.
  EndSwitch = 3,          ///< An end switch serves as reference switch.
  Absolute = 4,           ///< The encoder's absolute position plus `Position`.
  ReferencePulse = 5,     ///< The encoder's next reference pulse.
  AbsoluteCorrected = 6,  ///< As `Absolute`, moved by whole ranges to between the software ends.
  PeriodOffset = 7,       ///< Renames the position within the period. The drive is not homed.
  ReferenceSwitch = 8,    ///< An edge of the reference switch.
  DrivePulse = 9,  ///< The drive's own mode 7, with reference pulse. Not on the software drive.
  DrivePulseCorrected = 10,  ///< Its mode 135, with reference pulse. Not on the software drive.
  Restore = 11,              ///< The position kept in the axis's endless-position record.
  AxisStructure = 12,        ///< Sends the whole homing group first. `Position` is not used.
  DriveBlock = 13,  ///< The drive's own mode 9, against a block. Not on the software drive.
  Block = 14,       ///< A mechanical block, found by the lag error.
};

}  // namespace kvx10

/// Homes an axis that is Disabled or in StandStill.
struct MC_Home_typ {
  kvx10::AxisRef Axis;
  float Position{};  ///< [units] that the reference point gets.
  kvx10::HomingMode HomingMode{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::int32_t DrivePosition{};
  kvx10::HomingMode HomingModeValue{};
  std::uint8_t ListKey{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, CommandNumber{};
  float PositionValue{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, AbortedLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_Home_typ, 44, (HomingMode, 8), (ErrorID, 10), (State, 24),
                    (PositionValue, 28), (Execute, 32), (ErrorLatch, 40));

extern "C" {
KVX10_EXPORT void MC_Home(MC_Home_typ* fb);
}
