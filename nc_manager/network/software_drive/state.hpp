/// What the manager keeps of the software drives and of the simulated POWERLINK drives.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/gdv_config.hpp>
#include <kvx10/platform/powerlink.hpp>

namespace kvx10::nc {

/// A drive channel that a module on the controller serves through shared memory.
struct SoftwareChannel {
  /// The drive is told to simulate its motor: a `SimulationMode`, 0 for "not at all".
  std::uint8_t simulation_mode = 0;
  GdvAxisCfg* config = nullptr;  ///< Null for a channel of a real drive.
  GdvMailbox* mailbox = nullptr;
  std::array<std::uint8_t, gdv_user_data_to_drive_size> data_to_drive{};
  std::array<std::uint8_t, gdv_user_data_from_drive_size> data_from_drive{};
};

/// The task class, faster than the NC task class, in which a software drive may run.
struct ExtraGdvTask {
  GdvNcCfg* drive = nullptr;  ///< The one that runs there; null when there is no such class.
  std::uint32_t time_us = 0;  ///< Time stamp of the class's current cycle.
  platform::PlDataPoint time_point{};
};

struct NetworkSoftwareDrives {
  GdvNcCfg first;       ///< `kvx10gdv`.
  GdvNcCfg second;      ///< `kvx10gdv2`, only when there are interfaces in two task classes.
  GdvNcCfg simulation;  ///< `kvx10sim`.
  ExtraGdvTask extra_task;
};

}  // namespace kvx10::nc
