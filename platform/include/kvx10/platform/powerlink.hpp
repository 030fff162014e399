// The platform's POWERLINK stack: states, cyclic data points, acyclic channels and queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/platform/symbols.hpp>
#include <kvx10/platform/task_classes.hpp>

namespace kvx10::platform {

/// An interface, a node or an acyclic channel.
enum class PlIdent : std::uint32_t { None = 0 };

enum class PlDataPoint : std::uint32_t { None = 0 };

/// What `plState` answers. Other values occur, and mean "not ready".
enum class PlState : std::uint16_t {
  NotConfigured = 0,
  Absent = 1,
  Starting = 2,
  Restarting = 3,
  AcyclicOnly = 4,
  Operational = 5,  ///< an interface is ready; a node exchanges cyclic frames too
  ReadyToOperate = 7,
  Stopped = 8,
  Fatal = 15,
  WrongIdent = 0xFFFF,
};

constexpr bool allows_acyclic_traffic(PlState node) {
  return node == PlState::AcyclicOnly || node == PlState::Operational ||
         node == PlState::ReadyToOperate || node == PlState::Stopped;
}

/// The state of a broadcast channel whose last frame has not left yet.
inline constexpr PlState pl_frame_queued{0x200};

constexpr bool has_queued_frame(PlState broadcast_channel) {
  return PlState{static_cast<std::uint16_t>(static_cast<unsigned>(broadcast_channel) & 0xF00U)} ==
         pl_frame_queued;
}

inline constexpr std::size_t pl_max_acyclic_frame_size = 256;

/// The modes of `plAcycOpen`; the last two are for protocol versions above 1.
namespace pl_channel_mode {
inline constexpr std::uint32_t send_only = 1;
inline constexpr std::uint32_t request_response = 2;
inline constexpr std::uint32_t broadcast_v2 = 17;
inline constexpr std::uint32_t request_response_v2 = 66;
}  // namespace pl_channel_mode

/// Where a node's frames lie in the I/O scheduler's images.
struct PlNodeInfo {
  std::uint32_t image_index = 0;   ///< into `ImageConsumer::images`
  std::uint32_t input_offset = 0;  ///< of the frame from the node, within that image
  std::uint8_t* output = nullptr;  ///< the frame to the node
};

// Requests of plAction ---------------------------------------------------------------------------

enum class PlActionCode : std::uint16_t {
  GetIdent = 2,
  GetInterfaceInfoWord = 6,
  DeviceToBusNumber = 7,
  GetInterfaceParameters = 9,
  GetStationFlags = 12,
  GetNodeInfoWord = 13,
  GetMultiplexPrescale = 17,
  GetProtocolVersion = 20,
  GetDataPointInfo = 21,
  GetPdoInfo = 22,
  ModulePlugged = 23,
  OpenHardwareNode = 25,
  GetTaskClassInfo = 26,
};

/// Of ident `None`. The name is "PL1" (bus 1), "PL1/5" (its node 5) or a station's, "If1.ST5".
struct PlGetIdent {
  static constexpr PlActionCode code = PlActionCode::GetIdent;
  const char* name = nullptr;
  PlIdent ident = PlIdent::None;  ///< answer
};

/// Of ident `None`.
struct PlDeviceToBusNumber {
  static constexpr PlActionCode code = PlActionCode::DeviceToBusNumber;
  const char* device_name = nullptr;  ///< the name of the interface
  std::uint32_t bus_number = 0;       ///< answer
};

/// Of an interface.
struct PlInterfaceParameters {
  static constexpr PlActionCode code = PlActionCode::GetInterfaceParameters;
  std::uint32_t cycle_us = 0;
  std::uint32_t second_word = 0;
  TaskClassNumber output_task_class = 0;  ///< 0: none
};

/// A request whose answer is one word.
template <PlActionCode action>
struct PlWord {
  static constexpr PlActionCode code = action;
  std::uint32_t value = 0;
};

// Of an interface
using PlInterfaceInfoWord = PlWord<PlActionCode::GetInterfaceInfoWord>;
using PlMultiplexPrescale = PlWord<PlActionCode::GetMultiplexPrescale>;
using PlProtocolVersion = PlWord<PlActionCode::GetProtocolVersion>;

// Of a node
using PlStationFlags = PlWord<PlActionCode::GetStationFlags>;
using PlNodeInfoWord = PlWord<PlActionCode::GetNodeInfoWord>;

/// The bit of `PlStationFlags` for a station that is served only every prescale-th cycle.
inline constexpr std::uint32_t pl_multiplexed_station = 0x20;

/// Whose frame carries a data point.
enum class PlDataPointKind : std::uint8_t {
  None = 0,
  Input = 1,         ///< the node's own
  Output = 2,        ///< the managing node's
  CrossTraffic = 3,  ///< another node's
};

/// Of ident `None`; works before any interface is ready.
struct PlDataPointInfo {
  static constexpr PlActionCode code = PlActionCode::GetDataPointInfo;
  const char* owner_name = nullptr;  ///< an interface, a station or a module of a station
  const char* variable_name = nullptr;
  // Answer
  std::uint8_t node = 0;  ///< the sender
  std::uint16_t bit_offset = 0;
  std::uint16_t bit_length = 0;
  std::uint16_t data_type = 0;
  PlDataPointKind kind = PlDataPointKind::None;
  std::uint8_t attributes = 0;
};

/// Of ident `None`; works before any interface is ready.
struct PlPdoInfo {
  static constexpr PlActionCode code = PlActionCode::GetPdoInfo;
  const char* station_name = nullptr;
  std::uint16_t object_index = 0;
  std::uint8_t sub_index = 0;
  // Answer
  std::uint16_t bit_offset = 0;
  std::uint16_t bit_length = 0;
};

/// Of a node: prepares its place in the hardware tree.
struct PlOpenHardwareNode {
  static constexpr PlActionCode code = PlActionCode::OpenHardwareNode;
};

/// A property in the hardware tree: a text, or a number when `text` is null.
struct PlProperty {
  const char* name = nullptr;
  std::uint32_t value = 0;
  const char* text = nullptr;
};

/// Of a node: enters one of its components into the hardware tree. The texts are copied.
struct PlPluggedModule {
  static constexpr PlActionCode code = PlActionCode::ModulePlugged;
  std::uint32_t type = 0;
  const char* type_name = nullptr;
  std::uint32_t position = 0;
  std::span<const PlProperty> properties{};
};

/// Of an interface: how a task class relates to the bus. Times are in µs. Asked of ident `None`, it
/// only tells whether the action is supported.
struct PlTaskClassInfo {
  static constexpr PlActionCode code = PlActionCode::GetTaskClassInfo;
  TaskClassNumber taskclass = 0;
  // Answer
  std::uint8_t synchron = 0;
  std::uint8_t outTrigger = 0;
  std::uint32_t sys_cycle = 0;
  std::uint32_t pl_cycle = 0;
  std::uint32_t tc_cycle = 0;
  std::uint32_t tc_outdelay = 0;
  std::uint32_t tc_tolerance = 0;
  std::uint32_t minSkew = 0;
  std::uint32_t maxSkew = 0;
  std::uint32_t minOutTime = 0;
  std::uint32_t maxOutTime = 0;
};

using PlActionFunction = Status(PlIdent ident, PlActionCode code, void* request, std::size_t size);

/// Calls `plAction` with the code that belongs to the type of the request.
template <class Request>
Status pl_action(PlActionFunction* plAction, PlIdent ident, Request& request) {
  return plAction(ident, Request::code, &request, sizeof request);
}

namespace symbols {

/// Tests whether the stack has an interface of this name.
inline constexpr Symbol<Status(const char* device_name)> plConfig{"plConfig",
                                                                  SymbolTable::Libraries};

/// Binds `data` to a cyclic data point, which is copied in every cycle of the task class:
///
///     %IBPL1.3.12:SINT[4]  bytes 12 to 15 of the frame from node 3 on bus 1, before the class runs
///     %RBPL1.3.12:SINT[4]  the same of the frame to that node
///     %QBPL1.3.0:SINT[12]  into the frame to that node, after the class has run
///     %IDPL1.3.NETTIME     32 bits: the time in µs at which the node's last frame arrived
///     %ID.SYSTIME          32 bits: the time in µs at which the cycle began
inline constexpr Symbol<Status(const char* name, void* data, TaskClassNumber task_class,
                               PlDataPoint& point)>
    plCECreate{"plCECreate", SymbolTable::Libraries};
inline constexpr Symbol<Status(PlDataPoint point)> plCEDelete{"plCEDelete", SymbolTable::Libraries};

inline constexpr Symbol<PlState(PlIdent ident)> plState{"plState", SymbolTable::Libraries};

/// Best called through `pl_action`.
inline constexpr Symbol<PlActionFunction> plAction{"plAction", SymbolTable::Libraries};

/// The name is "PL<bus>/<node>/<port>"; the nodes 255 and 252 are all nodes.
inline constexpr Symbol<Status(const char* name, std::uint32_t mode, PlIdent& channel)> plAcycOpen{
    "plAcycOpen", SymbolTable::Libraries};
inline constexpr Symbol<Status(PlIdent channel)> plAcycClose{"plAcycClose", SymbolTable::Libraries};

/// Takes the oldest answer, cut to `capacity`; `status::nothing_received` when there is none.
inline constexpr Symbol<Status(PlIdent channel, void* frame, std::size_t capacity,
                               std::size_t& length)>
    plAcycRead{"plAcycRead", SymbolTable::Libraries};

/// Asks the node to send what it has.
inline constexpr Symbol<Status(PlIdent channel)> plAcycInvite{"plAcycInvite",
                                                              SymbolTable::Libraries};

/// Queues a copy of the frame.
inline constexpr Symbol<Status(PlIdent channel, const void* frame, std::size_t size,
                               std::size_t& written)>
    plAcycWrite{"plAcycWrite", SymbolTable::Libraries};

/// The station name is that of the interface, ".ST" and the node number.
inline constexpr Symbol<Status(const char* station_name, PlNodeInfo& info)> plGetNodeInfo{
    "plGetNodeInfo", SymbolTable::Libraries};

}  // namespace symbols
}  // namespace kvx10::platform
