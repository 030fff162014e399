/// One record of the network trace, and the codes of its information records.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/layout.hpp>

namespace kvx10 {

/// Little-endian, in the ring as well as in a saved recording.
struct NetTraceRecord {
  std::uint32_t time_us = 0;
  std::uint32_t code = 0;               ///< The interface's code base plus the record's identifier.
  std::array<std::uint8_t, 8> data{};   ///< A ParID or a `TraceInfo`, then its value.
  std::array<std::uint8_t, 2> frame{};  ///< Code and counter of a request or an answer, else 0.
  std::uint8_t object_type = 0;
  std::uint8_t channel = 0;
};
KVX10_ASSERT_SIZE(NetTraceRecord, 20);

/// Stands in place of the ParID in a record that is about no drive parameter.
enum class TraceInfo : std::uint16_t {
  FrameworkAction = 65433,
  ConfigParametersDisabled = 65434,
  BroadcastDownloadPossible = 65444,
  OutputDisplacement = 65445,
  OutputSynchronous = 65446,
  WideSlots = 65447,
  KeepAlive = 65448,  ///< Written before the time since the last record overflows.
  NetPhase = 65449,
  DiagnosticsActionDone = 65451,
  DiagnosticsActionFailed = 65453,
  DiagnosticsActionPosted = 65454,
  DiagnosticsAction = 65455,
  NodeInformation = 65456,
  HardwareRevision = 65457,
  ProductCode = 65458,
  CyclicDataTaskClass = 65459,
  Slot = 65460,
  PendingCommand = 65461,
  PendingHighPriorityCommand = 65462,
  AutomaticInitState = 65463,
  ProductType = 65464,
  NodeState = 65465,
  Multiplexed = 65466,
  Prescale = 65467,
  BlockError = 65470,
  BlockAborted = 65471,
  SystemModuleVariant = 65472,
  SystemModuleHardware = 65473,
  HardwareVariant = 65474,
  KorvexId = 65475,
  SystemModuleKind = 65476,
  ManagerModuleLength = 65477,
  InterfaceInformation = 65478,
  ProtocolVersion = 65479,
  BusCycleTime = 65480,
  RuntimeVersion = 65481,
  SchedulerTick = 65482,
  StartIndex = 65483,
  MaxCycleTime = 65484,
  CycleTime = 65485,
  TaskClass = 65486,
  PlcopenState = 65487,
  CncAction = 65488,
  NcTestAction = 65489,
  Action = 65490,
  BlockAction = 65491,
  ActionRefused = 65492,
  BlockStarted = 65495,
};

}  // namespace kvx10
