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

namespace kvx10 {

/// How `MC_QX_HomeKvxEncoder` homes its encoder.
enum class EncoderHomingMode : std::uint8_t {
  Direct = 1,          ///< The encoder's present position becomes `Position`.
  Absolute = 4,        ///< The encoder's absolute position plus `AbsoluteOffset`.
  ReferencePulse = 5,  ///< At the encoder's next reference pulse, which becomes `Position`.
  Restore = 11,        ///< The position kept in the encoder's endless-position record.
};

}  // namespace kvx10

/// Homes an encoder of the drive other than the axis's position encoder, and keeps the encoder's
/// endless-position record if `MC_QX_InitEndlessPosKvxEnc` has attached one. It leaves the axis and
/// its state alone.
struct MC_QX_HomeKvxEncoder_typ {
  kvx10::AxisRef Axis;
  /// The encoder, numbered by the drive's hardware class: 2 to 4 for its encoders 1 to 3 on classes
  /// 0 and 1; 0 (the virtual encoder) or 1 on classes 4 to 8; 2 on the software drive; 1 to 4 on a
  /// simulated drive, of which 1 and 2 name encoder 1; 0 to 3 on the others.
  std::uint8_t EncoderIndex{};
  std::uint8_t reserved[3]{};
  kvx10::EncoderHomingMode HomingMode{};
  /// 1: reads the homing offset back also for an encoder without an endless-position record.
  std::uint8_t ReadOffset{};
  float Position{};               ///< [encoder units] With `Direct` and `ReferencePulse`.
  std::int32_t AbsoluteOffset{};  ///< [encoder units] With `Absolute`.

  kvx10::ErrorCode ErrorID{};
  std::int32_t HomingOffset{};  ///< [encoder units] As the drive has it after the homing, else 0.

  // Internal
  kvx10::AxisRef StoredAxis;
  bool LastExecute{}, DoneLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  std::uint8_t ReadKey{};
  kvx10::ErrorCode InternalErrorID{};
  std::int32_t HomingOffsetValue{};
  kvx10::EncoderHomingMode HomingModeValue{};
  std::uint8_t ModeBits{}, ReadOffsetValue{}, EncoderChannel{}, State{}, ListKey{};
  std::uint16_t BitInstance{};
  std::int32_t PositionValue{}, OffsetValue{};
  std::uint16_t ReadPosition{};
  std::uint8_t ReadRecord{}, CommandNumber{};
  std::uint32_t StartTick{};
  std::uint8_t DriveHomingMode{};
  std::uint8_t reserved_2[3]{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_HomeKvxEncoder_typ, 80, (EncoderIndex, 4), (HomingMode, 8),
                    (ReadOffset, 9), (Position, 12), (AbsoluteOffset, 16), (ErrorID, 20),
                    (HomingOffset, 24), (StoredAxis, 28), (LastExecute, 32), (ReadKey, 37),
                    (InternalErrorID, 38), (HomingOffsetValue, 40), (HomingModeValue, 44),
                    (EncoderChannel, 47), (State, 48), (BitInstance, 50), (PositionValue, 52),
                    (OffsetValue, 56), (ReadPosition, 60), (CommandNumber, 63), (StartTick, 64),
                    (DriveHomingMode, 68), (Execute, 72), (Error, 76));

extern "C" {
KVX10_EXPORT void MC_Home(MC_Home_typ* fb);
KVX10_EXPORT void MC_QX_HomeKvxEncoder(MC_QX_HomeKvxEncoder_typ* fb);
}
