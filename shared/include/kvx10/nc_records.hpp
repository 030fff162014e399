/// What other modules see of the NC manager's records. The manager owns them, derives its own from
/// them and keeps them for as long as the controller runs. Others write only where a comment says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/actions.hpp>
#include <kvx10/axis.hpp>
#include <kvx10/drive_frames.hpp>
#include <kvx10/drive_status.hpp>
#include <kvx10/flags.hpp>
#include <kvx10/nc_status.hpp>

namespace kvx10 {

namespace mc {
struct McObj;
}
enum class FbId : std::uint16_t;
enum class McAxisState : std::uint16_t;
struct NcMod;
struct NcObj;

/// Marks the modules and NC objects that belong to this NC manager.
inline constexpr std::uint8_t nc_software_id = 128;
/// The same for a CNC manager that runs beside it.
inline constexpr std::uint8_t cnc_software_id = 144;

inline constexpr std::uint8_t max_task_class = 8;

/// Called in every cycle while `function` is set. Write `argument` first and clear it last.
struct CycleHook {
  void (*function)(void* argument) = nullptr;
  void* argument = nullptr;
};

/// The same for a function that may serve several task classes.
struct TaskClassHook {
  void (*function)(std::uint8_t task_class, void* argument) = nullptr;
  void* argument = nullptr;
};

/// How the next `actions::stop` stops the axis.
enum class StopMode : std::uint8_t {
  Configured = 0,        ///< As the stop configuration chosen in the axis structure says.
  SwitchOff = 1,         ///< Then switches the controller off.
  WithDeceleration = 2,  ///< With `StopRequest::deceleration`.
};

/// The library fills this under `lock`. The manager frees all of it when the stop has been sent.
struct StopRequest {
  bool busy = false;  ///< A stop of the axis has been accepted and is not through yet.
  std::uint8_t lock = 0;
  StopMode mode = StopMode::Configured;
  float deceleration = 0;  ///< Drive units per second squared.
};

/// What an axis or a virtual axis has beyond other NC objects.
struct NcPlcopenExt {
  std::int32_t axis_period = 0;    ///< From the deployment; 0 when it gives none.
  std::uint32_t units_factor = 0;  ///< Likewise.
  StopRequest stop;
  bool error = false;  ///< The last INIT, trigger-stop or simulation command has failed.
  bool done = false;   ///< The last simulation command has succeeded.
};

/// The entries that all objects of a module offer to callers other than the library.
struct ActionEntries {
  std::uint16_t count = 0;
  NcStatus (*action)(NcObj*, NcAction) = nullptr;
  NcStatus (*safety_status)(NcObj*, std::uint16_t request, void* output,
                            std::uint32_t output_size) = nullptr;
};

/// Either bit keeps the library's actions away from an object.
enum class NcObjFlag : std::uint8_t {
  TestExclusive = 0x01,  ///< A commissioning tool has taken the object over.
  Suspended = 0x80,      ///< Switched through `Subject::Object`.
};

/// An axis, a virtual axis, the module part of a drive channel, or one of the manager's own
/// objects.
struct NcObj {
  /// The application structure, whose first word points back here.
  void* structure = nullptr;
  NcObj* self = nullptr;  ///< Tells a real object from whatever a wrong handle points to.
  /// Written by the library. Beside `structure` and `self`, so that a block that looks up its axis
  /// through the application's structure reads one line of the object.
  mc::McObj* mc_obj = nullptr;
  NcMod* nc_mod = nullptr;

  std::uint8_t software_id = 0;
  NcObjectType type{};
  std::uint8_t channel = 0;  ///< Counted from 0.
  Flags<NcObjFlag> flags;

  bool deployed = false;          ///< The deployment names it.
  bool plcopen_disabled = false;  ///< By the deployment, or because it belongs to the CNC.
  bool framework_owned = false;   ///< Written by a motion framework.
  // Both are false until the drive has been identified.
  bool channel_present = false;
  bool channel_missing = false;
  /// Of a channel's axis: the drive has switched one of the channel's send channels off, and
  /// `ChannelCyclicData::send_channel_released` says which. Set after that mark, and cleared by the
  /// library before it looks at the marks. It lies beside `channel_missing`, which the library's
  /// cycle reads of a channel in every cycle, so that the marks need no line of their own.
  bool send_channel_released = false;
  /// Of an axis, written by the library: its state word, which the manager shows in the structure
  /// in every cycle while `axis_state_shown` is set. The library writes it wherever it changes the
  /// word, so that the manager finds it in the line that its cycle reads of the object.
  McAxisState axis_state{};
  bool axis_state_shown = false;

  NcPlcopenExt* plcopen = nullptr;  ///< Null unless `is_axis()`.
  const ActionEntries* entries = nullptr;
  NcObj* next = nullptr;  ///< In the same module.

  bool is_real_axis() const { return type == NcObjectType::Axis; }
  bool is_virtual_axis() const { return type == NcObjectType::VirtualAxis; }
  /// Real or virtual.
  bool is_axis() const { return is_real_axis() || is_virtual_axis(); }

  /// The application structure of an object that `is_axis()`.
  KVX10AXIS_typ& axis() const { return *static_cast<KVX10AXIS_typ*>(structure); }
};

/// A piece of a drive's cyclic frames.
struct CyclicDataPoint {
  bool created = false;
  std::uint16_t status = 0;  ///< Why it could not be created.
  std::uint8_t length = 0;
  std::uint8_t* buffer = nullptr;
  // Of user data that a caller other than the library has allocated.
  bool registered = false;  ///< The start-up is to create it, with `length` and in `task_class`.
  std::uint8_t task_class = 0;
};

/// The cyclic data of a drive channel beside its parameter slot and its status word. A running
/// channel of the library takes the frames and the task class when its exchange is set up, and
/// reads the record again only when its axis's object says that a send channel has been released.
struct alignas(64) ChannelCyclicData {
  /// Written by the library at its start: it wants the user data of this channel.
  bool requested = false;
  std::uint8_t task_class = 0;  ///< The class that exchanges the data; 0 is the NC task class.
  /// The drive has switched that send channel off. The library clears the mark.
  std::array<bool, 8> send_channel_released{};
  CyclicDataPoint to_drive;
  CyclicDataPoint from_drive;
  CyclicDataPoint monitor;
  CyclicDataPoint drive_to_drive;
  DriveStatus status;  ///< The status word that the channel sent last.
};

/// A drive: one node of an interface.
struct NcMod {
  InterfaceKind interface_kind{};
  std::uint8_t interface_index = 0;  ///< Among the interfaces of its kind.
  std::uint8_t node = 0;
  std::uint8_t highest_channel = 0;  ///< Counted from 1: the last with an axis for the library.

  NcMod* next = nullptr;
  NcObj* first_object = nullptr;
  /// The library's way in. A block's id other than 0 puts the call into the network trace.
  NcStatus (*library_action)(NcObj*, NcAction, FbId) = nullptr;

  std::uint32_t cycle_us = 0;  ///< Of the NC task class.
  // Known once the drive's cyclic operation has been set up.
  std::uint32_t network_cycle_us = 0;
  std::uint32_t multiplex_factor = 0;  ///< Network cycles from one frame of the drive to the next.
  std::array<ChannelCyclicData, max_drive_channels> cyclic_data{};
};

/// The head of all the manager's records.
struct NcList {
  static constexpr std::uint16_t current_revision = 2;

  std::uint16_t revision = 0;
  std::uint16_t version = 0;  ///< Of the manager: 0x3140 is 3.14.0.
  std::uint16_t module_count = 0;
  std::uint16_t object_count = 0;
  std::uint8_t highest_channel = 0;
  NcMod* first_module = nullptr;

  // Written by the library.
  CycleHook begin_of_cycle;   ///< In the NC task class.
  TaskClassHook cyclic_data;  ///< In every other class that exchanges a channel's cyclic data.
  bool hook_running = false;  ///< While the manager is calling `begin_of_cycle`.

  std::uint32_t ticks = 0;  ///< The platform's tick counter at the begin of this NC cycle.
  std::uint32_t tick_us = 0;
  std::uint8_t task_class = 0;  ///< The NC task class.
  std::uint32_t cycle_us = 0;   ///< Its cycle time.
  /// By task class, counted from 1; 0 for a class in which the manager has no task.
  std::array<std::uint32_t, max_task_class + 1> task_class_cycle_us{};
};

}  // namespace kvx10
