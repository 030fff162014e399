/// All that the manager knows: its own record, one for each drive, drive channel and NC object.
///
/// They are laid out in phase 0 of the start, never move and are never destructed. `NcList`,
/// `NcMod` and `NcObj` derive from the records of the same names that other modules see.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/drive_status.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/gdv_config.hpp>
#include <kvx10/module_structure.hpp>
#include <kvx10/nc_records.hpp>
#include <kvx10/nc_services.hpp>
#include <kvx10/platform/anchor.hpp>
#include <kvx10/traces.hpp>

#include "core/config/configuration.hpp"
#include "core/config/init_parameters.hpp"
#include "core/config/network_init_par.hpp"
#include "core/errors/text_sets.hpp"
#include "core/parameters/service_command.hpp"
#include "core/platform/binding.hpp"
#include "core/platform/locks.hpp"
#include "core/records/axis_extension.hpp"
#include "core/records/channel_status.hpp"
#include "core/records/command.hpp"
#include "core/records/fifo.hpp"
#include "core/records/lists.hpp"
#include "core/records/module_part.hpp"
#include "core/records/parameter_channels.hpp"
#include "core/records/parameter_trace.hpp"
#include "core/records/settings.hpp"
#include "core/records/tasks.hpp"
#include "core/trace/trace_ring.hpp"
#include "network/state.hpp"
#include "services/test_link/state.hpp"

namespace kvx10::nc {

struct Channel;
struct DiagnosticsService;
struct NcList;
struct NcMod;

/// The last 20 records of an object with their times. Those from the read position on wait
/// behind the one shown in the object's message block; the ones before it have been shown.
struct ErrorFifo {
  static constexpr std::size_t length = 20;

  NcFifo<ErrorFifoEntry, length> entries;
  bool overflowed = false;

  /// The records, the newest first, as far as slots have been written; returns their number.
  std::size_t history(std::span<ErrorFifoEntry, length> out) const {
    std::size_t count = 0;
    while (count < length && entries.newest(count).record.number != ErrorCode::None) {
      out[count] = entries.newest(count);
      ++count;
    }
    return count;
  }
};

/// Starts on a line of the cache: what the NC task reads of an object in every cycle (its
/// structure, type and the library's state, then its two commands) lies in its first two lines.
struct alignas(64) NcObj : kvx10::NcObj {
  /// Of an object that the deployment does not name.
  enum class Use : std::uint8_t { Unused, Allocated, Checked };

  Command command;
  Command high_priority;

  const DeploymentRecord* deployment = nullptr;
  std::uint16_t structure_size = 0;
  Use use = Use::Unused;
  bool allocated = false;  ///< It has been handed out.

  /// A taken busy byte means "try again" only while this is set; else the network is not up.
  bool enabled = false;
  bool blocked = false;          ///< By the network phase.
  bool enabled_by_link = false;  ///< Only because a commissioning tool has it.
  ObjectLink test_link;
  ErrorRecord idle_error;  ///< What the idle task has to report of its work for `command`.

  MessageBlock* message = nullptr;  ///< Inside `structure`; null when it has none.
  ErrorFifo errors;
  MessageBlock text_request{};  ///< The copy on which the idle task works.

  inline NcMod& mod() const;
  inline NcList& list() const;
  inline Channel& drive_channel() const;
  Addressee addressee() const { return {type, channel}; }

  /// Of an object that `is_axis()`.
  AxisExtension& extension() const { return *static_cast<AxisExtension*>(plcopen); }
  inline AxisCycle& cycle() const;
  const AxisStatusBits& status_bits() const {
    return is_real_axis() ? real_axis_status_bits : virtual_axis_status_bits;
  }
  /// Of a module part.
  ModuleStructure& module_structure() const { return *static_cast<ModuleStructure*>(structure); }
  /// Of a parameter-trace object.
  ParTraceRecord& trace_record() const { return *static_cast<ParTraceRecord*>(structure); }

  /// Whether `structure` still points back here, as it does until an application overwrites it.
  bool is_attached() const { return *static_cast<const Ptr32<kvx10::NcObj>*>(structure) == self; }

  /// Whether an action may use the ParIDs of the library's drive function blocks.
  inline bool allows_reserved_par_ids(Action action) const;

  void enable_commands() {
    enabled = true;
    blocked = enabled_by_link = false;
    command.busy = high_priority.busy = false;
  }

  void block_commands() {
    enabled = false;
    blocked = true;
    command.busy = high_priority.busy = true;
  }
};
static_assert(offsetof(kvx10::NcObj, axis_state_shown) < 64,
              "the cycle shows the library's state from the object's first line");

enum class DriveKind : std::uint8_t { Real, Software, Simulated };

/// The state of a drive's network as its objects' structures show it.
struct UserStatus {
  bool initialised = false;
  NetPhase phase = NetPhase::NotInitialised;
  bool restart_detected = false;
};

/// The NC task's machine that has a lost or restarted drive initialised again. Its state and its
/// request, which the cycle tests, lie in `DriveCycle`.
struct AutomaticInit {
  enum class State : std::uint16_t {
    Begin = 0,
    AwaitNode = 100,
    AwaitBootState = 110,
    ChooseStep = 200,
    PostInit = 300,
    AwaitInit = 310,
    AwaitNodeLoss = 400,  ///< The drive is there, and nobody has asked for its initialisation.
    // A repeat of the basis initialisation takes the drive over.
    HandOver = 1000,
    AwaitCommands = 1100,
    HandedOver = 1200,
    NeverTraced = 0xFFFF,
  };
  enum class Request : std::uint8_t { None, New, Taken };

  State last_traced = State::NeverTraced;
  BusyByte running = false;  ///< An initialisation of the drive is running or has been requested.
  bool with_reset = false;   ///< The request wants a running drive reset, too.
  bool was_running = false;  ///< When the request came.
  std::uint32_t delay_cycles = 0;
  IdleWork boot_state_read = IdleWork::NotPosted;
  BootState boot_state = BootState::Unknown;  ///< Its result.
  InitStep first_step = InitStep::ReadBootState;
};

/// What the NC task reads of a drive in every cycle. The module keeps it in its first channel
/// (`NcMod::cycle()`), in the line of the frame to the drive and the mailbox's flag, which a
/// software drive reads in every cycle as well, so that the cycle of a software or a simulated
/// drive reads no line of the module's head. The other channels' copies are never used.
struct DriveCycle {
  DriveKind kind = DriveKind::Real;
  std::uint8_t channel_count = 0;      ///< 0 until the drive has been identified.
  std::uint8_t unchecked_objects = 0;  ///< In `NcObj::Use::Allocated`.
  std::uint8_t link_switches = 0;      ///< Objects that it is waiting to take over or give back.
  bool live_sign_due = false;          ///< The drive is still to be told to watch the network.
  NetPhase phase = NetPhase::NotInitialised;
  UserStatus shown;
  // Of `NcMod::automatic_init`.
  AutomaticInit::State init_state = AutomaticInit::State::Begin;
  AutomaticInit::Request init_request = AutomaticInit::Request::None;
};

/// The commands of one priority that the axis and the virtual axis of a channel have queued.
struct CommandQueue {
  std::uint8_t count = 0;
  /// The virtual axis's command runs or has its turn, rather than the axis's.
  bool virtual_axis_next = false;
};

/// One channel of a drive: its three objects, their commands and its cyclic frames.
///
/// What the NC task reads and writes of it in every cycle lies in its first line: the module part's
/// structure, the status words with what they say of each axis, the queues and the module part's
/// waiting commands, then what it keeps of each axis from cycle to cycle. The cycle finds the
/// objects in the module by the channel's number (`NcMod::axes_of`), not through the pointers
/// here, which lie behind the frames. What a drive reads and writes of it in every cycle follows
/// in the next two lines: the frames, and the flag of the mailbox of a software drive. The first
/// channel's third line holds the module's `DriveCycle` as well.
struct alignas(64) Channel {
  static constexpr DriveStatus unknown_status{0xFFFF'FFFF};

  /// The module part's structure, which it keeps from the start on: the cycle shows the network
  /// status in it without reading the object.
  ModuleStructure* module_structure = nullptr;
  std::uint8_t number = 0;  ///< Counted from 0.
  // Bits, so that the line has room for `cycles`.
  bool present : 1 = true;            ///< Until the drive turns out to have fewer.
  bool has_virtual_axis : 1 = false;  ///< One is deployed or has an INIT parameter module.
  /// A normal command is using the parameter slot, and high-priority commands must wait for it.
  bool pass_active : 1 = false;
  /// The module part's commands that wait for their turn.
  Flags<ModulePart::Waiting> part_waiting;
  /// The module part may have a queued command. Whatever queues one sets this; the NC task clears
  /// it once it finds neither of the two queued, and until then need not look at the object.
  bool part_queued = false;
  DriveStatus received_status = unknown_status;  ///< The last word that arrived.
  ChannelStatus status;
  CommandQueue normal;
  CommandQueue high_priority;
  /// What the cycle reads and writes of the axis, then of the virtual axis.
  std::array<AxisCycle, 2> cycles{};

  // The frames begin the second line. The frame from the drive fills it up to its drive-to-drive
  // records; the frame to the drive lies whole in the third, and the mailbox follows it, so that
  // the flag of its request, at which a software drive looks in every cycle, lies there too.
  alignas(64) FromDriveFrame from_drive;
  ToDriveFrame to_drive;
  /// Of the module, in its first channel only: what the NC task reads of the drive in every cycle
  /// shares the line that the drive reads.
  DriveCycle drive;
  GdvMailbox mailbox;  ///< Of a channel of a software drive.
  ModulePart part;

  CyclicChannel cyclic;
  ErrorRecord error;  ///< Of the running command.
  InternalParList list;
  ListTransfer transfer;
  ServiceTransfer service;

  Bytes config_parameters;  ///< Its binary table in `kvx10cfg`.
  ChannelNetwork net;

  // The objects, as `NcMod::axes_of` finds them. Last, so that the records above keep the lines
  // that they had.
  NcObj* axis = nullptr;
  NcObj* virtual_axis = nullptr;
  NcObj* module_part = nullptr;

  /// The axis and the virtual axis, in the order of `cycles`.
  std::array<NcObj*, 2> axes() const { return {axis, virtual_axis}; }
  NcObj& next_of(const CommandQueue& queue) const {
    return *(queue.virtual_axis_next ? virtual_axis : axis);
  }
  std::array<NcObj*, 3> objects() const { return {axis, virtual_axis, module_part}; }
};
static_assert(offsetof(Channel, from_drive) == 64, "the cycle's part of a channel is one line");
static_assert(
    offsetof(Channel, to_drive) / 64 == 2 && offsetof(Channel, drive) / 64 == 2 &&
        (offsetof(Channel, drive) + sizeof(DriveCycle) - 1) / 64 == 2 &&
        offsetof(Channel, mailbox) / 64 == 2,
    "the frame to the drive, the drive's cycle record and the mailbox's flag share a line");

/// A channel's axis and virtual axis, by their place in the order of `Channel::cycles`.
struct ChannelAxes {
  NcObj* axis;  ///< The virtual axis lies a column of the module's objects on.

  NcObj& at(std::size_t place) const { return axis[place * max_drive_channels]; }
};

/// Notices that a drive's cyclic data no longer arrive.
struct CyclicDataWatchdog {
  std::uint32_t limit = 0;  ///< NC cycles that may pass without them: the network delay.
  std::uint32_t missed = 0;
  bool tripped = false;
  std::uint32_t last_net_time_us = 0;
};

struct NcMod : kvx10::NcMod {
  /// The axes of the three channels, then their virtual axes, then their module parts.
  static constexpr std::size_t object_count = 3 * max_drive_channels;

  NcList* list = nullptr;
  std::uint16_t index = 0;
  std::uint8_t software_task_class = 0;  ///< That runs the drive, unless it is a real one.
  std::uint8_t korvex_id = 0;

  // What the NC task looks at in every cycle of a real drive lies together, ahead of the large
  // records; what it reads of every drive is `cycle()`.
  std::uint32_t net_time_us = 0;  ///< Changes with every frame from a real drive.
  /// Counts for a real drive only; its limit times the stop events of every drive.
  CyclicDataWatchdog watchdog;
  AutomaticInit automatic_init;
  ModuleNetwork net;  ///< Begins with what the cycle reads of it.

  std::array<Channel, max_drive_channels> channels{};
  std::array<NcObj, object_count> objects{};
  std::array<AxisExtension, 2 * max_drive_channels> extensions{};

  NetworkInitPar settings;
  bool operating_system_running = false;
  ErrorRecord pending_error;  ///< From the manager's start: the drive is never initialised.
  ErrorRecord init_error;     ///< From the basis initialisation.

  AcyclicChannel acyclic;
  std::uint32_t cyclic_timeout = 0;     ///< Of the cyclic parameter channel, in NC cycles.
  std::uint32_t max_cycle_us = 0;       ///< The tolerance of the NC task class.
  std::uint32_t cycles_per_100_ms = 0;  ///< Rounded down, plus 1.
  std::uint32_t cycles_per_second = 0;  ///< Likewise.

  bool action_seen = false;  ///< Somebody has sent one of its objects a command.
  bool under_test = false;   ///< A commissioning tool has said so.

  DriveCycle& cycle() { return channels.front().drive; }
  const DriveCycle& cycle() const { return channels.front().drive; }
  bool is_real() const { return cycle().kind == DriveKind::Real; }
  bool is_down() const {
    const NetPhase phase = cycle().phase;
    return phase == NetPhase::NotInitialised || phase == NetPhase::Waiting;
  }
  bool is_running() const { return cycle().phase == NetPhase::Running; }
  std::uint32_t cycles_per_half_second() const { return 5 * cycles_per_100_ms; }
  /// The axes and the virtual axes.
  std::span<NcObj> axes() { return std::span{objects}.first(extensions.size()); }
  /// A channel's axis and virtual axis where the layout puts them (`Channel::axes()` are the same),
  /// so that the cycle finds them without reading the channel's pointers, which lie in other lines.
  ChannelAxes axes_of(const Channel& channel) { return ChannelAxes{&objects[channel.number]}; }
  inline const InterfaceConfig& interface() const;

  NcObj* find_object(NcObjectType type, unsigned channel) {
    for (NcObj& object : objects) {
      if (object.type == type && object.channel == channel) return &object;
    }
    return nullptr;
  }
};

enum class GlobalState : std::uint8_t {
  AwaitingRequest = 0,  ///< The network is initialised only when an action asks for it.
  RepeatForMissingDrives = 8,
  RepeatForAllDrives = 9,
  FirstInit = 10,
  InitPosted = 11,
  InitRunning = 12,
  ReportingErrors = 60,
  VerifyingObjects = 98,
  PreparingRepeat = 99,
  Running = 100,
};

/// Who has the drives' traces.
struct ParTraceControl {
  NcObj* diagnostics_object = nullptr;  ///< The diagnostics service's own trace object.
  std::uint8_t owner = 0;               ///< The channel of that trace object + 1; 0 for nobody.
  bool stop_requested = false;
  bool save_when_finished = false;
};

/// The module parts whose high-priority commands wait for the idle task.
struct HighPriorityFifo {
  NcFifo<NcObj*> parts;
  bool message_posted = false;  ///< The idle task has been asked to empty it and not yet begun.
};

struct SafetyLogbook {
  static constexpr std::size_t entry_capacity = 1024;

  bool importing = false;
  bool message_posted = false;  ///< The idle task has been told of new entries and is not through.
  platform::LogbookInfo info;   ///< As last polled.
  std::uint32_t last_read_index = 0;
  /// Section 5 of the manager's own module, which translates safety errors; empty without one.
  Bytes error_map;
  std::array<std::uint8_t, entry_capacity> entry{};  ///< The one being imported.
};

struct NcList : kvx10::NcList {
  NcPublicStatus status;
  PlatformFunctionSet functions;
  platform::ModuleImage own_module;
  bool simulation_target = false;
  LibraryKind library = LibraryKind::None;
  NcConfig config;
  Flags<ManagerFlag> flags;
  NetworkInitPar default_settings;

  std::span<NcMod> modules;
  /// Has no drive; the manager's own two objects belong to it.
  NcMod pseudo_module;
  NcObj parameter_trace;
  NcObj network_trace;
  ParTraceRecord parameter_trace_record{};
  NetTraceGlobal network_trace_structure{};
  ParTraceControl trace_control;
  DiagnosticsService* diagnostics = nullptr;  ///< Made at the end of phase 0.
  CncObjectList cnc_objects;
  SafetyLogbook safety_logbook;
  NcLink test_link;

  Locks locks;
  Tasks tasks;
  platform::FifoId idle_fifo{};
  HighPriorityFifo high_priority;

  GlobalState state = GlobalState::AwaitingRequest;
  GlobalState requested_state = GlobalState::AwaitingRequest;  ///< After `PreparingRepeat`.
  /// System software is going to all drives, and the NC task leaves the network alone.
  bool broadcast_download = false;
  std::uint32_t cycle_count = 0;
  std::uint32_t cycle_time_stamp_us = 0;
  std::uint32_t max_cycle_us = 0;  ///< The tolerance of the NC task class.
  /// Stays at its address until power-off, so the NC task reads the ticks without asking for it.
  const platform::RpsAnchor* anchor = platform::GetRpsAnchorAddress(0);

  TraceRing net_trace;
  ErrorTextChain text_sets;
  InitTemplates init_templates;
  Network net;

  bool has_library() const { return library != LibraryKind::None; }

  NcMod* find_module(InterfaceKind kind, unsigned interface_index, unsigned node) const {
    for (NcMod& mod : modules) {
      if (mod.interface_kind == kind && mod.interface_index == interface_index &&
          mod.node == node) {
        return &mod;
      }
    }
    return nullptr;
  }
};

/// The record of the trace that runs, or null.
inline ParTraceRecord* owner_record(NcList& list) {
  switch (list.trace_control.owner) {
    case 1: return &list.parameter_trace_record;
    case 2: {
      NcObj* service = list.trace_control.diagnostics_object;
      return service != nullptr ? &service->trace_record() : nullptr;
    }
    default: return nullptr;
  }
}

inline const InterfaceConfig& NcMod::interface() const {
  return list->config.interfaces(interface_kind)[interface_index];
}

inline NcMod& NcObj::mod() const { return *static_cast<NcMod*>(nc_mod); }
inline NcList& NcObj::list() const { return *mod().list; }
inline Channel& NcObj::drive_channel() const { return mod().channels[channel]; }
inline AxisCycle& NcObj::cycle() const { return drive_channel().cycles[is_real_axis() ? 0 : 1]; }

/// Begins an axis's parameter sequence for `user`, which may be null.
inline void begin_sequence(NcObj& axis, bool busy, DatBlockUser* user) {
  axis.cycle().sequence = {.busy = busy};
  axis.extension().sequence_user = user;
}

/// Ends an axis's parameter sequence as failed, and tells its user so.
inline void fail_sequence(NcObj& axis) {
  DatBlockUser*& user = axis.extension().sequence_user;
  if (user != nullptr) user->error = true;
  user = nullptr;
  axis.cycle().sequence = {};
}

inline bool NcObj::allows_reserved_par_ids(Action action) const {
  return has(action, ActionOption::Library) || list().config.settings.allow_reserved_par_ids;
}

// Every record that another module hands back is one of the manager's own.
inline NcObj* own(kvx10::NcObj* object) { return static_cast<NcObj*>(object); }
inline NcList* own(kvx10::NcList* list) { return static_cast<NcList*>(list); }

/// Finds the object of an application structure, or says what is wrong with the handle.
inline NcStatus object_of(const void* handle, NcObj*& object) {
  if (handle == nullptr) return NcStatus::InvalidHandle;
  object = own(static_cast<const Ptr32<kvx10::NcObj>*>(handle)->get());
  if (object == nullptr) return NcStatus::NullObject;
  return object->self == object ? NcStatus::Ok : NcStatus::InvalidHandle;
}

}  // namespace kvx10::nc
