// Blocks that watch the errors of axes, read a drive's status, hardware data and error texts, and
// change a few drive settings that have no block of their own: the response to a command that the
// drive cannot carry out, the power-stage test, forced inputs, simulation, and the network's start.
//
// Where `Axis` may be `kvx10::whole_network`, the block works on every axis at once.
#pragma once

#include <kvx10/actions.hpp>
#include <kvx10/hardware_info.hpp>
#include <kvx10/mc/axis_error.hpp>
#include <kvx10/mc/instance.hpp>

/// Shows whether an axis, or any axis, has errors, warnings or block messages pending, and
/// whether it is in ErrorStop. It goes on showing an axis whose drive is lost.
struct MC_QX_AxisErrorCollector_typ {
  kvx10::AxisRef Axis;  ///< Or `kvx10::whole_network`.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool ValidLatch{}, BusyLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint16_t State{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};
  bool FunctionBlockError{}, AxisError{}, AxisWarning{}, ErrorStop{};
};
KVX10_ASSERT_LAYOUT(MC_QX_AxisErrorCollector_typ, 28, (ErrorID, 4), (StoredAxis, 8), (State, 18),
                    (Enable, 20), (ErrorStop, 27));

/// How the drive responds to a command that it cannot carry out.
enum class CommandErrorResponse : std::uint16_t { Warning = 0, Error = 1 };

/// Sets the drive's response to a command that it cannot carry out.
struct MC_QX_CommandError_typ {
  kvx10::AxisRef Axis;
  CommandErrorResponse ErrorResponse{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool LastExecute{}, DoneLatch{}, BusyLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  CommandErrorResponse ErrorResponseValue{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CommandError_typ, 28, (ErrorID, 6), (StoredAxis, 8), (State, 20),
                    (Execute, 21));

/// The power-stage tests that the drive runs on the next enable: member k is bit k of the drive's
/// test-mode word. What each one tests is the drive's business.
struct PowerStageTestMode {
  bool Member[10]{};
};

/// Sets the power-stage test mode of a disabled real axis on a KORVEX drive.
struct MC_QX_ConfigPowerStageCheck_typ {
  kvx10::AxisRef Axis;
  PowerStageTestMode TestMode;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  PowerStageTestMode TestModeValue;
  kvx10::ErrorCode InternalErrorID{};
  std::uint32_t TestWord{};
  std::uint8_t State{}, ListKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ConfigPowerStageCheck_typ, 44, (TestMode, 4), (ErrorID, 14),
                    (StoredAxis, 16), (TestWord, 32), (Execute, 38));

/// Writes the text of an error record into a buffer, in lines of `Columns` characters.
struct MC_QX_GetErrorText_typ {
  std::uint16_t Format{};      ///< Bits of `text_format`.
  std::uint16_t Columns{};     ///< [characters]
  std::uint16_t DataLength{};  ///< Of the buffer [bytes], at least 40.
  kvx10::Ptr32<char> DataAddress;
  char ErrorTextModuleName[16]{};  ///< An error-text module, at most 11 characters.
  kvx10::AxisError ErrorRecord;    ///< As `MC_QX_ReadAxisError` shows it.

  kvx10::ErrorCode ErrorID{};

  // Internal
  bool LastExecute{};
  std::uint8_t MessageKey{};
  kvx10::ErrorRecord ErrorRecordValue;  ///< What the text is made of.
  std::uint16_t FormatValue{}, ColumnsValue{}, DataLengthValue{};
  kvx10::Ptr32<char> DataAddressValue;
  char ErrorTextModuleNameValue[12]{};
  bool DoneLatch{}, BusyLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_GetErrorText_typ, 88, (DataAddress, 8), (ErrorRecord, 28), (ErrorID, 40),
                    (ErrorRecordValue, 44), (DataAddressValue, 60), (Execute, 83));

/// Shows what the drive of an axis is made of, once its network has started.
struct MC_QX_GetHardwareInfo_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};
  kvx10::KvxHwInfo HardwareInfo;  ///< All zeros but while `Done` is true.

  // Internal
  kvx10::AxisRef StoredAxis;
  bool LastExecute{}, DoneLatch{}, BusyLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_GetHardwareInfo_typ, 380, (HardwareInfo, 8), (StoredAxis, 364),
                    (Execute, 376));

/// What `MC_QX_NetworkInit` is to do.
enum class NetworkInitCommand : std::uint16_t {
  Begin = 2,      ///< The first start of a network that starts on request; all axes only.
  Restart = 260,  ///< Starts the network of one axis's drive, or of all drives, anew.
  Request = 261,  ///< Has one axis's drive started anew with the next start of the network.
};

/// Starts or requests the network initialisation of one drive or of all.
struct MC_QX_NetworkInit_typ {
  kvx10::AxisRef Axis;  ///< Or `kvx10::whole_network`.
  NetworkInitCommand Command{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool LastExecute{}, DoneLatch{}, BusyLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  NetworkInitCommand CommandValue{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_NetworkInit_typ, 28, (ErrorID, 6), (StoredAxis, 8), (State, 20),
                    (Execute, 21));

/// What `MC_QX_ReadDriveStatus` writes: each byte is 0 or 1.
struct DriveStatusRecord {
  std::uint8_t Simulation{};
  std::uint8_t NetworkInitialised{};
  std::uint8_t ReferenceSwitch{}, PosHwLimit{}, NegHwLimit{}, Trigger1{}, Trigger2{}, Enable{};
  std::uint8_t DriveReady{};
  std::uint8_t ControllerOn{};
  std::uint8_t Homed{};
  std::uint8_t ErrorsPending{};  ///< Errors or warnings are in the axis's records.
  std::uint8_t LagWarning{};
  std::uint8_t SystemRestarted{};  ///< The drive had started afresh when the axis came up.
  std::uint8_t BrakeReleased{};
};
KVX10_ASSERT_LAYOUT(DriveStatusRecord, 15, (DriveReady, 8), (BrakeReleased, 14));

/// Writes the status of an axis's drive into a variable in every call, and zeros when it ends.
struct MC_QX_ReadDriveStatus_typ {
  kvx10::AxisRef Axis;
  kvx10::Ptr32<DriveStatusRecord> DataAddress;  ///< Null keeps the last one.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::uint8_t State{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::Ptr32<DriveStatusRecord> DataAddressValue;
  bool ErrorLatch{};

  bool Enable{};
  bool Initialized{};  ///< The network runs and the drive has every parameter group.
  bool Valid{}, Error{};

  // Internal
  bool Busy{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ReadDriveStatus_typ, 32, (ErrorID, 8), (StoredAxis, 12),
                    (DataAddressValue, 20), (Enable, 25));

/// Forces the drive's switch and trigger inputs to the values given, for those whose force bit
/// (`ParId::InputForceEnable`) the application has set. Each change is written once.
struct MC_QX_SetHardwareInputs_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool ValidLatch{}, ErrorLatch{}, BusyLatch{};
  kvx10::ErrorCode InternalErrorID{};
  bool UpdatedLatch{};
  std::uint8_t ForceWord{};  ///< The value written; `nothing_written` before the first.
  std::uint8_t State{}, ListKey{};
  bool ReferenceSwitchValue{}, PosHwLimitValue{}, NegHwLimitValue{}, Trigger1Value{},
      Trigger2Value{};

  bool Enable{};
  bool ReferenceSwitch{}, PosHwLimit{}, NegHwLimit{}, Trigger1{}, Trigger2{};
  bool Valid{}, Busy{}, Error{};
  bool Updated{};  ///< In the call in which the drive has taken a new value.

  static constexpr std::uint8_t nothing_written = 255;
};
KVX10_ASSERT_LAYOUT(MC_QX_SetHardwareInputs_typ, 40, (ErrorID, 4), (StoredAxis, 8), (ForceWord, 19),
                    (Enable, 27), (Updated, 36));

enum class SimulationMode : std::uint16_t {
  On = 258,
  Off = 259,
  Read = 265,  ///< Reads the simulation parameters into the axis structure.
  Send = 512,  ///< Sends the simulation parameters of the axis structure.
  SendAndSwitchOn = 770,
};

/// Switches the drive's simulation on or off, or moves its parameters.
struct MC_QX_Simulation_typ {
  kvx10::AxisRef Axis;
  SimulationMode Mode{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool LastExecute{}, DoneLatch{}, BusyLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};
  SimulationMode ModeValue{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_Simulation_typ, 28, (ErrorID, 6), (StoredAxis, 8), (Execute, 22));

extern "C" {
KVX10_EXPORT void MC_QX_AxisErrorCollector(MC_QX_AxisErrorCollector_typ* fb);
KVX10_EXPORT void MC_QX_CommandError(MC_QX_CommandError_typ* fb);
KVX10_EXPORT void MC_QX_ConfigPowerStageCheck(MC_QX_ConfigPowerStageCheck_typ* fb);
KVX10_EXPORT void MC_QX_GetErrorText(MC_QX_GetErrorText_typ* fb);
KVX10_EXPORT void MC_QX_GetHardwareInfo(MC_QX_GetHardwareInfo_typ* fb);
KVX10_EXPORT void MC_QX_NetworkInit(MC_QX_NetworkInit_typ* fb);
KVX10_EXPORT void MC_QX_ReadDriveStatus(MC_QX_ReadDriveStatus_typ* fb);
KVX10_EXPORT void MC_QX_SetHardwareInputs(MC_QX_SetHardwareInputs_typ* fb);
KVX10_EXPORT void MC_QX_Simulation(MC_QX_Simulation_typ* fb);
}
