/// The switches that the deployment gives the manager.
#pragma once

#include <cstdint>

namespace kvx10::nc {

/// The bits of the manager's attribute `NcManCtrl`.
enum class ManagerFlag : std::uint32_t {
  SkipSoftwareReset = 0x0000'0002,
  ForceSoftwareReset = 0x0000'0004,
  NoBootCycle = 0x0000'0008,
  NoCyclicDataWatchdog = 0x0000'0100,
  NoAutomaticErrorRead = 0x0000'0200,
  NoPdoMapping = 0x0000'0400,
  TextDump = 0x0000'0800,
  NoAutomaticOverride = 0x0000'1000,
  TestWithoutStop = 0x0001'0000,
  TestWithoutCopy = 0x0002'0000,
  TraceDiagnosticsActions = 0x0010'0000,
  DumpHardwareTree = 0x0020'0000,
  ProfilerEvents = 0x0040'0000,
  NetCycFactor = 0x0700'0000,  ///< A number of three bits.
  NoIoScheduler = 0x4000'0000,
  ForceNetCyc = 0x8000'0000,
};

/// Which client of the manager is on the controller.
enum class LibraryKind : std::uint8_t { None, MotionLibrary, MotionFramework };

}  // namespace kvx10::nc
