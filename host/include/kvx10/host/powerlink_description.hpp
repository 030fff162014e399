// The POWERLINK buses of a `Machine`, and the emulated drives on them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <kvx10/drive_frames.hpp>
#include <kvx10/export.hpp>
#include <kvx10/host/modules.hpp>
#include <kvx10/host/time.hpp>
#include <kvx10/platform/powerlink.hpp>

namespace kvx10::host {

/// A stretch of a node's frame, in bytes. Length 0: not mapped.
struct PdoEntry {
  std::uint16_t offset = 0;
  std::uint16_t length = 0;
};

/// Where the data of one drive channel lie in the node's two frames.
struct KVX10_EXPORT ChannelMapping {
  PdoEntry request;
  PdoEntry data_to_drive;

  PdoEntry response;
  PdoEntry status;
  PdoEntry monitor;
  PdoEntry data_from_drive;
  std::array<PdoEntry, drive_to_drive_records> drive_to_drive{};

  /// The basic mapping of channel 0, 1 or 2.
  static ChannelMapping basic(unsigned channel);
};

/// What `plAction` tells about a variable.
struct DataPointDescription {
  std::string owner;  ///< An interface, a station ("If1.ST3") or one of a station's modules.
  std::string variable;
  std::uint8_t node = 0;
  std::uint16_t bit_offset = 0;
  std::uint16_t bit_length = 0;
  std::uint16_t data_type = 0;
  platform::PlDataPointKind kind = platform::PlDataPointKind::Input;
};

/// The identification memory of a base unit or of a plug-in module.
struct Eprom {
  std::uint32_t product_type = 1;  ///< 0 makes a slot empty.
  std::uint32_t product_code = 1234;
  std::uint32_t serial_number = 567;
  std::uint32_t revision = 'C' << 8 | '0';  ///< Two characters, the first in the high byte.
  std::uint32_t status = 3;
  std::uint32_t mission_end_date = 0;  ///< YYYYMMDD
};

struct MotorPlate {
  std::string serial_text;  ///< Up to 16 characters.
  std::string order_text;   ///< Up to 18 characters.
};

/// How a drive's safety module appears in its frames.
enum class SafetyModule : std::uint8_t {
  None,
  Shared,      ///< One pair of data points for all channels, ".TutaMOTION1".
  PerChannel,  ///< A pair for each channel, ".SS1" to ".SS3".
};

struct KVX10_EXPORT DriveDescription {
  unsigned node = 0;
  std::uint8_t korvex_id = 4;  ///< Up to 4: one channel; up to 11: two; from 12: three.
  std::uint8_t variant = 1;

  bool configured = true;  ///< Whether the POWERLINK stack knows the node.
  bool plugged_in = true;
  bool multiplexed = false;

  /// The drive has no node number until the software node selection gives it `node`.
  bool waits_for_node_selection = false;

  /// One entry for each channel; empty: the stack has none to report, and the basic one holds.
  std::vector<ChannelMapping> mapping;
  SafetyModule safety = SafetyModule::None;

  /// The state in which the controller first finds the drive.
  BootState boot_state = BootState::BootLoader;
  Duration restart_time = std::chrono::milliseconds{20};

  /// The flash memory; an empty buffer is an absent module. Unset, it holds a fitting image of
  /// the version below.
  std::optional<ModuleBytes> boot_loader;
  std::optional<ModuleBytes> operating_system;
  std::uint16_t boot_loader_version = package_version;
  std::uint16_t system_version = package_version;

  std::uint32_t node_info_word = 0;
  bool has_identification_block = true;
  bool cyclic_in_boot_loader = false;

  Eprom base_unit;
  std::string order_text = "KVX-EMULATED";
  std::vector<Eprom> slots;
  std::vector<MotorPlate> motors;  ///< By channel; a channel without one has an empty plate.

  [[nodiscard]] unsigned channel_count() const;

  /// Defines the mapping as the basic one, as a drive of ID 12 or above needs it.
  DriveDescription& with_basic_mapping();

  /// The variant whose system data are read over the cyclic slot, already in the boot loader.
  DriveDescription& with_boot_cycle();
};

struct KVX10_EXPORT BusDescription {
  /// The node number under which the controller sends its broadcast block.
  static constexpr std::uint8_t managing_node = 240;

  std::string name;
  Duration cycle{};       ///< 0: that of the NC task class.
  unsigned prescale = 1;  ///< A multiplexed station is served every so many cycles.
  TaskClass output_task_class{};
  unsigned protocol_version = 2;
  std::uint32_t info_word = 0;

  /// The size in bytes of the block "KVX10_MC_BROADCAST"; 0: the bus has none.
  std::uint16_t broadcast_block_size = 0;

  /// The earliest and the latest time from a task class's begin to its outputs on the bus, as the
  /// stack reports them.
  Duration min_output_time{};
  Duration max_output_time{};

  // The interface's record in the configuration module.
  TaskClass cyclic_data_task_class{};
  bool wide_slots = false;
  std::vector<std::uint16_t> listed_nodes;  ///< Nodes to start although no axis is on them.

  std::deque<DriveDescription> drives;
  std::vector<DataPointDescription> data_points;

  /// The drive with this node number; it is added when it is new.
  DriveDescription& drive(unsigned node);
};

}  // namespace kvx10::host
