/// What the start-up knows of a drive, and keeps from one initialisation to the next.
#pragma once

#include <cstdint>

#include <kvx10/date_time.hpp>
#include <kvx10/drive_frames.hpp>
#include <kvx10/platform/powerlink.hpp>

namespace kvx10::nc {

/// How far a module's initialisation has come; `NetworkInit` can resume at any step.
/// The application sees the number as the stage word of its axis structure.
enum class InitStep : std::uint16_t {
  ReadBootState = 0,
  Reset = 100,
  Identify = 200,
  Download = 300,
  StartOperatingSystem = 400,
  StartCyclicOperation = 500,
  Synchronise = 600,
  InitialParameters = 700,
  HardwareInfo = 750,
  Done = 800,
  Reconnect = 900,  ///< Only an entry point: the drive is back and has kept all that it was sent.
};

/// What tells two builds of a system module apart.
struct SysModIdentity {
  std::uint32_t length = 0;
  std::uint16_t version = 0;
  DateTimeT5 date;

  bool operator==(const SysModIdentity&) const = default;
};

/// The boot loader or the operating system in a drive's flash memory.
struct SysModData : SysModIdentity {
  enum class State : std::uint8_t { NeverRead, Absent, Valid };

  State state = State::NeverRead;

  bool is_valid() const { return state == State::Valid; }
};

struct ModuleStartup {
  enum class Participation : std::uint8_t { NotPrepared, TakesPart, Skipped };
  static constexpr platform::PlState unknown_node_state{0xFFFF};
  static constexpr std::uint32_t unknown_status = 0xFFFF'FFFF;

  InitStep step = InitStep::ReadBootState;
  BootState boot_state = BootState::Unknown;
  /// The operating system was started, and the library has not yet acknowledged it.
  bool operating_system_started = false;

  Participation participation = Participation::NotPrepared;
  bool keep_running = false;  ///< Was running when a repeat was requested, and is left alone.
  bool withdrawn = false;     ///< Leaves the basis initialisation and ends it in phase 0.

  std::uint8_t hardware_variant = 0;
  SysModData boot_loader;
  SysModData operating_system;          ///< Its version is the drive's NC-system version.
  bool operating_system_found = false;  ///< `kvx10sys` holds a system that fits this hardware.

  /// Its cyclic slot already works in the boot loader, and is to deliver the system data.
  bool uses_boot_cycle = false;

  // The values last written to the network trace, which gets only their changes.
  platform::PlState node_state = unknown_node_state;
  std::uint32_t node_information = 0;
  std::uint32_t general_status = unknown_status;
};

struct NetworkStartup {
  bool operating_system_offered = false;  ///< `kvx10sys` has been held against the drives.
};

}  // namespace kvx10::nc
