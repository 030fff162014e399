/// The broadcast block that the controller sends to all drives of an interface in every cycle.
///
/// It is divided into slots. Couplings between interfaces take them from the bottom and are filled
/// by the manager; an application's broadcast data points take them from the top.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <kvx10/drive_frames.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/platform/powerlink.hpp>

#include "network/task_class_set.hpp"

namespace kvx10::nc {

/// Carries one drive-to-drive record into its slot.
struct NwcCopyRecord {
  std::uint8_t task_class = 0;  ///< The class in whose cycle the copy is made.
  const DriveToDriveRecord* source = nullptr;
  std::uint8_t* slot = nullptr;
  const std::uint32_t* time_stamp = nullptr;        ///< Null for a slot without one.
  const std::uint32_t* change_indicator = nullptr;  ///< If set, stamp only when it has changed.
  std::uint32_t last_indicator = 0;
};

/// How one task class writes into the block.
struct MnPresTcLevel {
  std::uint8_t task_class = 0;  ///< 0: the level is not in use.
  std::uint32_t cycle_us = 0;
  ErrorRecord broadcast_error;  ///< Why the class cannot write broadcast data points.
  ErrorRecord coupling_error;   ///< Why the class cannot serve couplings.

  SlotDataKind kind = SlotDataKind::None;
  const std::uint32_t* time_stamp = nullptr;
  std::uint32_t broadcast_cycle_us = 0;  ///< 0 when the class is faster than the interface.

  /// For `SlotDataKind::StampedOnChange`: the latest time at which this cycle's outputs leave.
  std::uint32_t output_time_us = 0;
  std::uint32_t max_output_delay_us = 0;
};

struct MnPresRecord {
  static constexpr std::size_t narrow_slot_size = sizeof(DriveToDriveRecord);
  static constexpr std::size_t wide_slot_size = narrow_slot_size + sizeof(std::uint32_t);

  std::uint32_t cycle_us = 0;  ///< Of the interface.
  std::uint8_t order = 0;      ///< Place of the interface among those initialised.
  bool wide_slots = false;     ///< Slots carry a time stamp.

  ErrorRecord error;         ///< Why the block cannot be used at all.
  std::uint8_t node = 0;     ///< The station under which the drives receive it.
  std::uint16_t offset = 0;  ///< Of the block in that station's frame, in bytes.
  std::span<std::uint8_t> buffer;

  std::span<NwcCopyRecord> copies;  ///< One for each slot.
  std::uint16_t coupling_slots = 0;
  std::uint16_t slot_limit = 0;  ///< The first slot that belongs to a broadcast data point.

  MnPresTcLevel level_a;  ///< The class that serves the interface.
  MnPresTcLevel level_b;  ///< The software drive's own class, where there is one.

  std::size_t slot_size() const { return wide_slots ? wide_slot_size : narrow_slot_size; }
};

/// A drive channel as the sender of couplings to other interfaces.
struct CouplingSender {
  static constexpr std::size_t max_interfaces = 16;

  struct Record {
    /// By the order number of the receiving interface: 1 + the slot that carries it, or 0.
    std::array<std::uint16_t, max_interfaces> slot_numbers{};
    /// The record as received a second time, in the software drive's task class.
    DriveToDriveRecord second_copy;
    platform::PlDataPoint second_copy_point{};
  };
  std::array<Record, drive_to_drive_records> records{};
};

struct NetworkCoupling {
  /// Of the POWERLINK interfaces, then the software-drive interfaces, then the simulated ones.
  std::span<MnPresRecord> blocks;
  std::uint8_t next_order = 0;
  bool system_time_unavailable = false;  ///< No task-class information, or no "%ID.SYSTIME".
  bool class_1_outputs_synchronous = false;
  TaskClassSet copying_classes;   ///< That have records to copy.
  TaskClassSet stamping_classes;  ///< That compute the time at which their outputs leave.
};

}  // namespace kvx10::nc
