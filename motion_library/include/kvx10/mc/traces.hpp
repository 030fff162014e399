// Blocks that control the two traces of the NC manager: the network trace, a ring of records about
// the drive network and the blocks' events, and the multi-axis parameter trace, which records up
// to 100 drive parameters on up to 100 drives around one trigger.
//
// Only one parameter trace runs at a time, the application's or the diagnostics service's. The
// command blocks acknowledge the trace's pending errors before every command. When a save, an
// upload or a configuration file fails, `ErrorID` is `SeeErrorRecord` and `ErrorRecord` says why.
#pragma once

#include <kvx10/mc/axis_error.hpp>
#include <kvx10/mc/instance.hpp>
#include <kvx10/traces.hpp>

namespace kvx10 {

/// Where a save goes, or a configuration comes from.
struct DatObj {
  char Name[33]{};  ///< A data module or a file, up to 32 characters.
  std::uint8_t reserved{};
  DatObjType Type{};
  DatObjFormat Format{};  ///< Text only for files of the parameter trace.
  char Device[33]{};      ///< The file device.
  std::uint8_t reserved_2{};
};
KVX10_ASSERT_LAYOUT(DatObj, 72, (Type, 34), (Format, 36), (Device, 38));

struct NetTraceParameters {
  kvx10::DatObj DatObj;
  std::uint32_t Reserved{};  ///< Must be 0.
  std::uint32_t Reserved2{};
};
KVX10_ASSERT_LAYOUT(NetTraceParameters, 80, (Reserved, 72));

/// A configuration as the application keeps it, and as `MC_QX_ParTraceConfig` loads and saves it.
struct ParTraceConfigurationData {
  std::uint32_t Status{};  ///< Must be 0 for a start; a load sets it to 0.
  std::uint32_t Reserved{};
  ParTraceConfiguration Configuration{};
};
KVX10_ASSERT_LAYOUT(ParTraceConfigurationData, 840, (Configuration, 8));

struct ParTraceParameters {
  kvx10::DatObj DatObj;  ///< For commands that save.
  ParTraceConfigurationData Configuration;
};
KVX10_ASSERT_LAYOUT(ParTraceParameters, 912, (Configuration, 72));

/// The commands of `MC_QX_ParTrace`.
enum class ParTraceCommand : std::uint16_t {
  Start = 260,
  Stop = 261,
  Save = 341,          ///< The last recording.
  StartAndSave = 601,  ///< Saves the recording when it is complete.
};

/// The commands of `MC_QX_ParTraceConfig`.
enum class ParTraceConfigCommand : std::uint16_t { Load = 276, Save = 341 };

/// The commands of `MC_QX_NetTrace`. The NC manager refuses any other.
enum class NetTraceCommand : std::uint16_t {
  SwitchOn = 258,
  SwitchOff = 259,
  Reset = 320,
  Save = 341,
  StartIndexFromBeginning = 4416,  ///< Records may be overwritten from the first on.
  StartIndexBehindRecords = 4437,  ///< The records present are kept.
};

}  // namespace kvx10

/// Switches the network trace, resets it, fixes its start index or saves it.
struct MC_QX_NetTrace_typ {
  kvx10::NetTraceCommand Command{};
  kvx10::NetTraceParameters Parameters;

  kvx10::ErrorCode ErrorID{};
  kvx10::AxisError ErrorRecord;  ///< Of the NC manager, when a save has failed.

  // Internal
  kvx10::NetTraceCommand CommandValue{};
  kvx10::NetTraceParameters ParametersValue;
  kvx10::ErrorCode InternalErrorID{};
  kvx10::AxisError ErrorRecordValue;
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, BusyLatch{}, ErrorLatch{};
  std::uint8_t NetTraceKey{};
};
KVX10_ASSERT_LAYOUT(MC_QX_NetTrace_typ, 212, (Parameters, 4), (ErrorID, 84), (ErrorRecord, 88),
                    (State, 200), (Execute, 201));

/// Starts, stops and saves a multi-axis parameter trace with the configuration of `Parameters`.
struct MC_QX_ParTrace_typ {
  kvx10::ParTraceCommand Command{};
  kvx10::ParTraceParameters Parameters;

  kvx10::ErrorCode ErrorID{};
  kvx10::AxisError ErrorRecord;  ///< Of the NC manager, when the start or the save has failed.

  // Internal
  kvx10::ParTraceCommand CommandValue{};
  kvx10::ParTraceParameters ParametersValue;
  kvx10::ErrorCode InternalErrorID{};
  kvx10::AxisError ErrorRecordValue;
  std::uint8_t SavePhase{};  ///< The trace of a start and save has recorded.
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, BusyLatch{}, ErrorLatch{};
  std::uint8_t ParTraceKey{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ParTrace_typ, 1876, (Parameters, 4), (ErrorID, 916), (ErrorRecord, 920),
                    (State, 1865), (Execute, 1866));

/// Loads a configuration from MTC data into the application's, or saves it as MTC data.
struct MC_QX_ParTraceConfig_typ {
  kvx10::ParTraceConfigCommand Command{};
  kvx10::Ptr32<kvx10::ParTraceConfigurationData> Configuration;
  kvx10::DatObj DatObj;  ///< A data module or a ".mtc" file.

  kvx10::ErrorCode ErrorID{};
  kvx10::AxisError ErrorRecord;

  // Internal
  kvx10::ParTraceConfigCommand CommandValue{};
  kvx10::Ptr32<kvx10::ParTraceConfigurationData> ConfigurationAddress;
  kvx10::ParTraceConfigurationData ConfigurationValue;
  kvx10::DatObj DatObjValue;
  kvx10::ErrorCode InternalErrorID{};
  kvx10::AxisError ErrorRecordValue;
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, BusyLatch{}, ErrorLatch{};
  std::uint8_t ParTraceKey{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ParTraceConfig_typ, 1044, (DatObj, 8), (ErrorID, 80), (ErrorRecord, 84),
                    (State, 1032), (Execute, 1033));

/// Shows whether the network trace is on.
struct MC_QX_ReadNetTraceStatus_typ {
  kvx10::NetTraceParameters Parameters;  ///< Only its reserved word counts, which must be 0.

  kvx10::ErrorCode ErrorID{};
  std::uint8_t TraceStatus{};  ///< 1 on, 0 off.

  // Internal
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ReadNetTraceStatus_typ, 92, (ErrorID, 80), (TraceStatus, 82), (State, 86),
                    (Enable, 87));

/// Shows the state of the parameter trace: 0 idle or failed, 1 recorded, 2 and more running, 21
/// while the diagnostics service's trace runs.
struct MC_QX_ReadParTraceStatus_typ {
  kvx10::ParTraceParameters Parameters;  ///< Only the reserved word of its configuration counts.

  kvx10::ErrorCode ErrorID{};
  kvx10::TraceState TraceStatus{};

  // Internal
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ReadParTraceStatus_typ, 924, (ErrorID, 912), (TraceStatus, 914),
                    (State, 918), (Enable, 919));

KVX10_EXPORT void MC_QX_NetTrace(MC_QX_NetTrace_typ* fb);
KVX10_EXPORT void MC_QX_ParTrace(MC_QX_ParTrace_typ* fb);
KVX10_EXPORT void MC_QX_ParTraceConfig(MC_QX_ParTraceConfig_typ* fb);
KVX10_EXPORT void MC_QX_ReadNetTraceStatus(MC_QX_ReadNetTraceStatus_typ* fb);
KVX10_EXPORT void MC_QX_ReadParTraceStatus(MC_QX_ReadParTraceStatus_typ* fb);
