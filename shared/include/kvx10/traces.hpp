/// The application structures of the manager's two trace objects, through which the library's trace
/// blocks pass their requests.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/error_record.hpp>
#include <kvx10/layout.hpp>
#include <kvx10/nc_object.hpp>
#include <kvx10/ptr32.hpp>

namespace kvx10 {

/// How the application structure of every object other than an axis begins.
struct ObjectHeader {
  Ptr32<NcObj> nc_object;
  std::uint16_t size;  ///< Of the whole structure.
  std::uint16_t reserved;
  std::uint16_t manager_version;
  std::uint16_t drive_system_version;
  std::uint32_t reserved_2;
  ObjectIdentity identity;
  HardwareSummary hardware;  ///< In a module part.
};
KVX10_ASSERT_SIZE(ObjectHeader, 92);

enum class DatObjType : std::uint16_t {
  DataModule = 0,
  File = 1,
  FileWithDate = 2,            ///< The date and time are added to its name.
  DefaultDataModule = 0xFFFF,  ///< Named after the date and time.
};

enum class DatObjFormat : std::uint16_t { Binary = 0, CommaSeparated = 1, TabSeparated = 2 };

/// Where a recording or a trace configuration is saved or loaded, and how that went.
struct TraceStorage {
  // The outcome, cleared when the action is accepted.
  std::uint32_t DatObjIdent;  ///< Of the data module written.
  Bool8 DatObjDone;
  Bool8 DatObjError;  ///< The reason stands in the message block.
  std::uint16_t reserved;

  char DatObjName[32];  ///< Without a terminator when it fills the field.
  char DatObjDevice[32];
  DatObjType type;
  DatObjFormat format;

  constexpr void clear_outcome() {
    DatObjIdent = 0;
    DatObjDone = DatObjError = 0;
  }
};
KVX10_ASSERT_SIZE(TraceStorage, 76);

/// The network as a whole, and its trace.
struct NetTraceGlobal {
  ObjectHeader header;
  std::uint8_t reserved;
  NetPhase phase;
  Bool8 initialised;  ///< The basis initialisation has ended.
  std::uint8_t reserved_2;
  Bool8 trace_on;
  Bool8 reset_pending;
  std::uint8_t reserved_3;
  Bool8 start_index_set;  ///< The records before that index are never overwritten.
  TraceStorage storage;
  MessageBlock message;
  std::uint32_t reserved_4;
};
KVX10_ASSERT_SIZE(NetTraceGlobal, 224);
KVX10_ASSERT_OFFSET(NetTraceGlobal, phase, 93);
KVX10_ASSERT_OFFSET(NetTraceGlobal, trace_on, 96);
KVX10_ASSERT_OFFSET(NetTraceGlobal, storage, 100);
KVX10_ASSERT_OFFSET(NetTraceGlobal, message, 176);

/// While a trace runs, a drive also reports the values between `Finished` and `Running`.
enum class TraceState : std::uint8_t {
  Idle = 0,  ///< Also after a start that has failed.
  Finished = 1,
  Running = 20,
  TakenByDiagnostics = 21,
};

constexpr bool is_recording(TraceState state) { return state > TraceState::Finished; }

/// Where the trigger's value must lie. "Entering" also needs it to have been elsewhere before.
enum class TraceEvent : std::uint8_t {
  Off = 0,
  InWindow = 20,
  EnteringWindow = 24,
  OutOfWindow = 30,
  LeavingWindow = 34,
  AboveWindow = 40,
  EnteringAbove = 44,
  BelowWindow = 50,
  EnteringBelow = 54,
};

struct ParTraceTrigger {
  Ptr32<void> NcObject;  ///< An application structure; null for no trigger.
  ParId ParID;
  TraceEvent Event;
  std::uint8_t reserved;
  float Threshold;
  float Window;
};

/// One value to record. It is in use when both members are set.
struct ParTraceChannel {
  Ptr32<void> NcObject;  ///< An application structure.
  ParId ParID;
  std::uint16_t reserved;
};

struct ParTraceConfiguration {
  float TracingTime;      ///< [s]
  float SamplingTime;     ///< [s]
  float Delay;            ///< [s] from the trigger to the first sample; may be negative.
  float NetTriggerDelay;  ///< [s] that the trigger takes to reach the other drives.
  ParTraceTrigger Trigger;
  std::array<ParTraceChannel, 100> Channel;
};
KVX10_ASSERT_SIZE(ParTraceConfiguration, 832);

/// The multi-axis parameter trace.
struct ParTraceGlobal {
  ObjectHeader header;
  TraceState State;
  std::uint8_t reserved[3];
  ParTraceConfiguration configuration;
  TraceStorage storage;
  MessageBlock message;
  std::uint32_t reserved_2;
  NcLinkArea link;
  std::uint8_t reserved_3[36];
};
KVX10_ASSERT_SIZE(ParTraceGlobal, 1100);
KVX10_ASSERT_OFFSET(ParTraceGlobal, configuration.Trigger, 112);
KVX10_ASSERT_OFFSET(ParTraceGlobal, storage, 928);
KVX10_ASSERT_OFFSET(ParTraceGlobal, message, 1004);
KVX10_ASSERT_OFFSET(ParTraceGlobal, link, 1052);

}  // namespace kvx10
