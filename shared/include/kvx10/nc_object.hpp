// What the application structures of all NC objects have in common.
#pragma once

#include <cstdint>

#include <kvx10/layout.hpp>

namespace kvx10 {

/// The NC manager's record of an object. Every structure's first word points to it.
struct NcObj;

/// A flag of one byte: 0 is false, anything else true. It is no `bool`, because a stored module may
/// put any value there.
using Bool8 = std::uint8_t;

/// The version of the three modules. Versions that differ only in the lowest digit work together.
inline constexpr std::uint16_t package_version = 0x3140;

[[nodiscard]] constexpr bool versions_match(std::uint16_t a, std::uint16_t b) {
  return a >> 4 == b >> 4;
}

enum class InterfaceKind : std::uint16_t { Can = 0, Powerlink = 1, SoftwareDrive = 129 };

enum class NcObjectType : std::uint16_t {
  None = 0,
  Axis = 1,
  ModulePart = 3,
  VirtualAxis = 4,
  ParameterTrace = 11,
  NetworkTrace = 12,
  Manager = 254,  ///< Only in the deployment, where it carries the global settings.
  CanNetwork = 255,
};

/// How far a drive has come on its way from power-on to running.
enum class NetPhase : std::uint8_t {
  NotInitialised = 0,  ///< Also after a failed initialisation or a lost connection.
  Waiting = 1,         ///< For its initialisation; commands are blocked.
  ReadingBootState = 9,
  BootLoader = 10,
  ResetSent = 20,
  BootLoaderDownload = 30,
  OthersBootLoaderDownload = 31,
  SystemDownload = 40,
  OthersSystemDownload = 41,
  StartingSystem = 50,
  StartingCyclicData = 60,
  InitialParameters = 70,
  HardwareInfo = 80,
  Running = 90,
};

/// Where an object lies in the machine.
struct ObjectIdentity {
  InterfaceKind interface_kind;
  std::uint16_t interface_index;
  std::uint16_t node;
  NcObjectType type;
  std::uint16_t channel;  ///< 0 to 2.
  std::uint16_t reserved;
  char name[48];  ///< From the deployment.
};
KVX10_ASSERT_SIZE(ObjectIdentity, 60);

/// The KORVEX IDs of the drives that run on the controller; the others name hardware families.
inline constexpr std::uint8_t software_drive_korvex_id = 128;
inline constexpr std::uint8_t simulated_drive_korvex_id = 129;

/// What the drive said about itself at start-up.
struct HardwareSummary {
  Bool8 valid;
  std::uint8_t reserved;
  std::uint8_t korvex_id;
  std::uint8_t variant;
  std::uint8_t product_type;
  std::uint8_t power_stages;
  std::uint8_t reserved_2[2];
  std::uint32_t product_code;
  std::uint32_t serial_number;
};
KVX10_ASSERT_SIZE(HardwareSummary, 16);

/// Through this area a commissioning tool takes an object over and sends it actions.
/// A module part and the parameter trace have only the action request; their first word is
/// reserved.
struct NcLinkArea {
  std::uint16_t LinkCommand;    ///< 1 exclusive mode on, 2 off, 0 none, 0xFFFF failed.
  std::uint16_t ActionRequest;  ///< Non-zero: pending; 0xFFFF: to be sent again.
  std::uint16_t ActionSubject;
  std::uint16_t ActionCode;
  std::uint16_t LinkState;     ///< 1 on, 2 off, 3 switching, or an error number.
  std::uint16_t ActionResult;  ///< Of the last request: 0, the action's answer, or 10910.

  [[nodiscard]] constexpr bool taken_over() const { return LinkState == 1; }
};
KVX10_ASSERT_SIZE(NcLinkArea, 12);

}  // namespace kvx10
