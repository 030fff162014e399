/// What can be asked of the NC manager through the global service `ncalloc`, and the types of the
/// entries that it hands out.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/actions.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/layout.hpp>
#include <kvx10/nc_link.hpp>
#include <kvx10/nc_records.hpp>
#include <kvx10/nc_status.hpp>
#include <kvx10/ptr32.hpp>

namespace kvx10 {

enum class ParId : std::uint16_t;

/// The four words that say what is wanted.
struct NcallocRequest {
  std::uint16_t interface_word;
  std::uint16_t node_word;  ///< The node number, plus 256 times the interface index.
  std::uint16_t type;
  std::uint16_t code;  ///< For an object its channel, counted from 1.

  friend constexpr bool operator==(NcallocRequest, NcallocRequest) = default;
};

constexpr std::uint16_t interface_word(InterfaceKind kind) {
  return static_cast<std::uint16_t>(nc_software_id << 8 | static_cast<unsigned>(kind));
}

/// What a drive hands out beside its objects.
enum class DriveDataType : std::uint16_t {
  ToDriveNow = 256,    ///< Cyclic user data of a drive that is running.
  FromDriveNow = 257,  ///< Likewise.
  ToDrive = 258,       ///< Cyclic user data, created with the drive's others if it is not up yet.
  FromDrive = 259,     ///< Likewise.
  ModuleData = 272,
};

namespace ncalloc_requests {

inline constexpr std::uint16_t manager_interface = nc_software_id << 8;
inline constexpr std::uint16_t manager_node = 0xFFFF;

constexpr NcallocRequest service(std::uint16_t code) {
  return {manager_interface, manager_node, 0xFFFF, code};
}

/// The application structure of an object. `channel` is counted from 1.
constexpr NcallocRequest object(InterfaceKind kind, std::uint8_t interface_index, std::uint8_t node,
                                NcObjectType type, std::uint16_t channel) {
  return {interface_word(kind), static_cast<std::uint16_t>(interface_index << 8 | node),
          static_cast<std::uint16_t>(type), channel};
}

// Each comment names what the result points to.
inline constexpr NcallocRequest nc_list = service(0xFFFF);            ///< `NcList`
inline constexpr NcallocRequest configuration = service(0xFFFE);      ///< The bytes of `kvx10cfg`
inline constexpr NcallocRequest cnc_action = service(0xFFFD);         ///< `HandleActionEntry`
inline constexpr NcallocRequest structure_action = service(0xFFFC);   ///< `StructureActionEntry`
inline constexpr NcallocRequest public_status = service(0xFFFB);      ///< `NcPublicStatus`
inline constexpr NcallocRequest message_text = service(0xFFF8);       ///< `MessageTextEntry`
inline constexpr NcallocRequest trace_block_event = service(0xFFF7);  ///< `TraceBlockEventEntry`
inline constexpr NcallocRequest cnc_objects = service(0xFFF6);        ///< `CncObjectList`
inline constexpr NcallocRequest enter_error = service(0xFFF5);        ///< `EnterErrorEntry`
inline constexpr NcallocRequest trace_value = service(0xFFF4);        ///< `TraceValueEntry`
inline constexpr NcallocRequest hardware_info = service(0xFFF3);      ///< `HardwareInfoEntry`
inline constexpr NcallocRequest network_coupling = service(0xFFF1);   ///< Private to the manager
inline constexpr NcallocRequest framework_action = service(0xFFEF);   ///< `HandleActionEntry`
inline constexpr NcallocRequest diagnostics{0x8FFF, manager_node, 0xFFFF, 0xE000};

// A `GdvNcCfg` each.
inline constexpr NcallocRequest software_drive{manager_interface, manager_node, 0xFFF0, 1};
inline constexpr NcallocRequest second_software_drive{manager_interface, manager_node, 0xFFF0, 2};
inline constexpr NcallocRequest simulation{manager_interface, manager_node, 0xFFF1, 1};

inline constexpr NcallocRequest parameter_trace{manager_interface, 1, 11, 1};  ///< `ParTraceGlobal`
inline constexpr NcallocRequest network_trace{manager_interface, 1, 12, 1};    ///< `NetTraceGlobal`
/// The diagnostics service's own `ParTraceGlobal`.
inline constexpr NcallocRequest diagnostics_parameter_trace{manager_interface, 1, 11, 2};

}  // namespace ncalloc_requests

/// Whose a record of the network trace is.
enum class TraceScope : std::uint16_t {
  Object = 0,     ///< The handle's.
  Interface = 1,  ///< That of the handle's interface.
  Global = 2,
};

/// Where a text is made.
enum class TextMode : std::uint16_t { AtOnce = 0, InIdleTask = 1 };

// A `handle` is an application structure, whose first word points to its NC object.

/// Takes the actions whose `structure` is named in the comments below.
using StructureActionEntry = NcStatus (*)(NcList*, void* structure, void* value, NcAction, FbId);
using MessageTextEntry = void (*)(NcList*, MessageBlock* request, TextMode);
using EnterErrorEntry = NcStatus (*)(NcList*, const void* handle, const ErrorRecord*);
using TraceBlockEventEntry = void (*)(NcList*, const void* handle, TraceScope, std::uint16_t event,
                                      std::uint16_t word_1, std::uint16_t word_2,
                                      std::uint16_t word_3);
using TraceValueEntry = void (*)(const void* handle, TraceScope, NcObjectType, std::uint8_t channel,
                                 std::uint16_t code, const std::uint8_t* six_bytes);
/// Bit 0 of `flags` keeps the call out of the network trace.
using HandleActionEntry = NcStatus (*)(void* handle, NcAction, std::uint16_t flags);
/// Request 1 writes a `HardwareBrief`.
using HardwareInfoEntry = NcStatus (*)(const KVX10AXIS_typ*, void* output, std::uint32_t size,
                                       std::uint16_t request);

/// For `actions::describe_par_id`, which answers at once.
struct ParIdInfoRequest {
  ParId par_id{};
  std::uint16_t reserved = 0;
  std::uint16_t data_type = 0;  ///< 0xFFFF for a ParID without description.
  std::uint16_t length = 0;     ///< In bytes; 0xFFFF likewise.
};
KVX10_ASSERT_SIZE(ParIdInfoRequest, 8);

/// For `actions::create_data_module` and `actions::save_data_object`.
struct DataModuleRequest {
  // The outcome, cleared when the action is accepted.
  std::uint32_t data_object_id = 0;
  bool done = false;
  bool error = false;
  std::uint16_t reserved_6 = 0;
  ErrorRecord error_record;

  std::array<char, 32> name{};
  std::uint8_t module_type = 0;  ///< The NC module type.
  std::array<std::uint8_t, 3> reserved_49{};
  std::uint16_t software_word = 0;  ///< Its high byte is the software id; 0 stands for ours.
  std::uint16_t version = 0;
  std::uint32_t length = 0;
  Ptr32<const void> data;
};
KVX10_ASSERT_SIZE(DataModuleRequest, 64);
KVX10_ASSERT_OFFSET(DataModuleRequest, name, 16);
KVX10_ASSERT_OFFSET(DataModuleRequest, software_word, 52);

/// For `actions::install_task_class_hook`, whose `value` is an `ErrorRecord` for a failure.
struct TaskClassHookRequest {
  enum class Status : std::uint16_t { Done = 0, Failed = 1, Pending = 0xFFFF };

  Status status = Status::Done;
  std::uint8_t task_class = 0;
  TaskClassHook hook;
};

/// What `HardwareInfoEntry` tells of a drive.
struct HardwareBrief {
  std::uint8_t valid = 0;
  std::uint8_t network_initialised = 0;
  std::uint8_t korvex_id = 0;
  std::uint8_t product_type = 0;
  std::uint16_t system_version = 0;
  std::uint16_t software_word = 0;  ///< The object's software id in the high byte.
};
KVX10_ASSERT_SIZE(HardwareBrief, 8);

/// The axes that the deployment gives to the CNC.
struct CncObjectList {
  std::uint32_t count = 0;
  KVX10AXIS_typ** axes = nullptr;
};

/// What a tool that has only found the manager can read of it.
struct NcPublicStatus {
  bool published = false;
  bool phase_1_reached = false;
  std::uint16_t version = 0;
  ErrorRecord startup_error;  ///< With one, the network is never initialised.
  /// Drives may get their system software and data blocks.
  bool system_download = false;

  std::uint16_t link_request = 0;  ///< A tool writes 1 to ask for the test link.
  NcStatus link_status = NcStatus::Ok;
  std::uint32_t link_fifo_status = 0;             ///< Or the status of the allocation that failed.
  SplitAddress link_table;                        ///< Its `NcLinkHeader`; 0 until there is one.
  std::array<std::uint16_t, 2> link_signature{};  ///< `nc_link_signature` once it is there.

  const std::uint8_t* network_trace = nullptr;
  const std::uint8_t* configuration = nullptr;
  std::uint32_t configuration_length = 0;
};

}  // namespace kvx10
