// The blocks that work the motor holding brake of a real axis.
//
// The brake commands follow the drive: `Engage` closes the brake and holds the motor, `Release`
// opens it. `BrakeStatus` true means released.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// What `MC_QX_BrakeOperation` does.
enum class BrakeCommand : std::uint8_t {
  Engage = 0,   ///< Closes the brake: the drive gets ParID 86 = 258.
  Release = 1,  ///< Opens the brake: the drive gets ParID 86 = 259.
};

/// What `MC_QX_BrakeControl` does. The values that are not named are refused.
enum class BrakeControlCommand : std::uint8_t {
  Engage = 0,                     ///< Closes the brake, at StandStill or below.
  Release = 1,                    ///< Opens the brake, at StandStill or below.
  WriteTestParameters = 2,        ///< Sends `TestParameters`. Not on the software drive.
  RunTest = 4,                    ///< Runs the drive's brake test at StandStill and awaits it.
  WriteParametersAndRunTest = 6,  ///< Both. Not on the software drive.
  WriteConfiguration = 8,         ///< Sends `BrakeConfiguration`, while the axis is Disabled.
  WriteTestParametersAndConfiguration = 10,
  ReadStatus = 16,  ///< Only shows `BrakeStatus`.
};

/// How the drive tests its brake.
struct BrakeTestParameters {
  float TestTorque{};          ///< In the drive's torque unit, sent as it stands. Not below 0.
  float TestDuration{};        ///< [s]; 0 means 0.1 s, and below 0.0008 s is refused.
  float PositionErrorLimit{};  ///< [units] that the motor may turn against the brake. Not below 0.
  bool TestModeFlag{};         ///< Sets bit 9 of the brake mode word.
};
KVX10_ASSERT_LAYOUT(BrakeTestParameters, 16, (TestDuration, 4), (TestModeFlag, 12));

/// The brake mode word of the drive, flag by flag (each 0 or 1). On the software drive flags 3
/// to 8 count as 0 and `FilterTime` is not sent.
struct BrakeConfiguration {
  std::uint8_t ConfigFlag1{};  ///< Sets mode bit 0.
  std::uint8_t ConfigFlag2{};  ///< Clears mode bit 1.
  std::uint8_t ConfigFlag3{};  ///< Clears mode bit 2.
  std::uint8_t ConfigFlag4{};  ///< Clears mode bit 3.
  std::uint8_t ConfigFlag5{};  ///< Clears mode bit 6.
  std::uint8_t ConfigFlag6{};  ///< Sets mode bit 7.
  std::uint8_t ConfigFlag7{};  ///< Sets mode bit 4.
  std::uint8_t ConfigFlag8{};  ///< Sets mode bit 5.
  std::uint32_t FilterTime{};  ///< Of the drive's brake monitoring, sent as it stands.
  std::uint8_t ConfigFlag9{};  ///< Sets mode bit 8.
};
KVX10_ASSERT_LAYOUT(BrakeConfiguration, 16, (FilterTime, 8), (ConfigFlag9, 12));

}  // namespace kvx10

/// Opens or closes the brake of a real axis whose controller is off.
struct MC_QX_BrakeOperation_typ {
  kvx10::AxisRef Axis;
  kvx10::BrakeCommand BrakeCommand{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::BrakeCommand CommandValue{};
  std::uint8_t ListKey{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_BrakeOperation_typ, 24, (BrakeCommand, 4), (ErrorID, 6), (StoredAxis, 8),
                    (CommandValue, 12), (InternalErrorID, 14), (State, 16), (Execute, 17),
                    (Error, 20), (ErrorLatch, 23));

/// Opens or closes the brake, configures it, runs its test or reads its status.
struct MC_QX_BrakeControl_typ {
  kvx10::AxisRef Axis;
  kvx10::BrakeControlCommand Command{};
  kvx10::BrakeTestParameters TestParameters;
  kvx10::BrakeConfiguration BrakeConfiguration;

  kvx10::ErrorCode ErrorID{};
  float PositionError{};  ///< [units]: the largest that the last test measured.

  // Internal
  kvx10::AxisRef StoredAxis;
  bool LastExecute{};
  kvx10::BrakeControlCommand CommandValue{};
  bool DoneLatch{}, BusyLatch{};
  kvx10::BrakeTestParameters TestParametersValue;
  kvx10::BrakeConfiguration BrakeConfigurationValue;
  bool ErrorLatch{};
  std::uint8_t ListKey{};
  kvx10::ErrorCode InternalErrorID{};
  float MeasuredError{};  ///< [drive units], as the drive reports it.
  std::uint16_t ModeWord{};
  std::uint16_t StatusWord{};
  bool BrakeStatusLatch{};
  std::uint8_t State{};
  std::uint32_t StartTick{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};
  bool BrakeStatus{};  ///< The brake is released.
};
KVX10_ASSERT_LAYOUT(MC_QX_BrakeControl_typ, 116, (Command, 4), (TestParameters, 8),
                    (BrakeConfiguration, 24), (ErrorID, 40), (PositionError, 44), (StoredAxis, 48),
                    (TestParametersValue, 56), (BrakeConfigurationValue, 72), (ErrorLatch, 88),
                    (InternalErrorID, 90), (MeasuredError, 92), (ModeWord, 96), (StatusWord, 98),
                    (State, 101), (StartTick, 104), (Execute, 108), (BrakeStatus, 112));

extern "C" {
KVX10_EXPORT void MC_QX_BrakeOperation(MC_QX_BrakeOperation_typ* fb);
KVX10_EXPORT void MC_QX_BrakeControl(MC_QX_BrakeControl_typ* fb);
}
