// `KVX10AXIS_typ`, the application's variable for one axis or virtual axis.
//
// Its address is the axis reference of every function block. Applications and stored INIT
// parameter modules rely on its layout, which axis_layout.cpp holds to the byte.
#pragma once

#include <cstdint>

#include <kvx10/arithmetic.hpp>
#include <kvx10/axis/parameters.hpp>
#include <kvx10/axis/setup.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/nc_object.hpp>
#include <kvx10/ptr32.hpp>

namespace kvx10 {

/// Loading and saving the INIT parameters.
struct InitModuleStatus {
  Bool8 done;
  Bool8 error;
  std::uint16_t reserved;
  std::uint32_t ident;  ///< Of the module last loaded or saved.
  char name[12];        ///< The module to load or save, or the one applied at start-up.
};

/// Bits of `NetworkStatus::configuration`.
namespace network_init {
inline constexpr std::uint16_t basis_init = 0x1;
inline constexpr std::uint16_t automatic_init = 0x2;
inline constexpr std::uint16_t software_node_selection = 0x4;
inline constexpr std::uint16_t defined_by_manager = 0x40;
inline constexpr std::uint16_t defined_by_module = 0x80;
inline constexpr std::uint16_t selecting_input = 0x1F00;  ///< The bits of `PerInput`, from bit 8.
inline constexpr std::uint16_t selecting_level = 0x8000;
}  // namespace network_init

struct NetworkStatus {
  Bool8 initialised;
  NetPhase phase;
  Bool8 restart_detected;  ///< 1 in normal running, too.
  Bool8 system_started;    ///< The drive has started afresh; stays set until acknowledged.
  std::uint16_t configuration;
  std::uint16_t stage;
};

/// Hands a parameter list or a single parameter to the NC manager with an action.
struct ServiceBlock {
  /// Values of `answer` other than the ParID, which means success.
  static constexpr ParId pending{0};
  static constexpr ParId never_used{0xFFFE};
  static constexpr ParId failed{0xFFFF};

  Ptr32<void> data;  ///< A parameter list, a service record or a raw value.
  char text[32];     ///< The value, when it travels as text.
  ParId par_id;
  std::uint16_t reserved;
  ParId answer;
  std::uint16_t answer_length;  ///< Of `actions::par_id_info`, whose `answer` is the data type.
};

enum class DataSource : std::uint16_t { DataObject = 0, File = 1 };

/// A parameter that selects which of a drive's data blocks is meant; ParID 0 for none.
struct DataBlockIndex {
  ParId par_id;
  std::uint16_t value;
};

/// Moves a data block or a parameter table between a drive and a data object, file or buffer.
struct DataBlockService {
  Bool8 done;
  Bool8 error;
  std::uint16_t reserved;
  std::uint32_t length;  ///< Result [bytes].
  std::uint32_t ident;   ///< Result: the data object or file.
  Ptr32<void> data;      ///< Result.
  char device[32];
  char name[32];
  DataSource source;
  ParId par_id;
  DataBlockIndex indices[2];
  std::uint32_t buffer_length;  ///< [bytes]
  Ptr32<void> buffer;
};

enum class MovementState : std::uint16_t {
  None = 0,
  ByDrive = 1,  ///< The drive reports a movement that no NC action started.
  Homing = 106,
  Basis = 130,
  Stop = 261,
  ByList = 0x4000,  ///< Started by a parameter list.
};

/// Under `MovementState::Basis` this is the subject of the action that started the movement.
enum class MovementDetail : std::uint16_t {
  None = 0,
  Relative = 131,
  Absolute = 132,
  Negative = 133,
  Positive = 134,
  StoppedByDrive = 136,
  Halt = 219,
  StopCommand = 261,
  RelativeTriggerStop = 0x2000 + Relative,
  AbsoluteTriggerStop = 0x2000 + Absolute,
  NegativeTriggerStop = 0x2000 + Negative,
  PositiveTriggerStop = 0x2000 + Positive,
  RelativeTriggerStopWithRest = 0x3000 + Relative,
  AbsoluteTriggerStopWithRest = 0x3000 + Absolute,
};

struct Movement {
  MovementState state;
  MovementDetail detail;

  /// A basis movement that ends by itself.
  [[nodiscard]] constexpr bool is_discrete() const {
    using enum MovementDetail;
    return state == MovementState::Basis &&
           is_one_of(detail, Relative, Absolute, Halt, RelativeTriggerStop, AbsoluteTriggerStop,
                     RelativeTriggerStopWithRest, AbsoluteTriggerStopWithRest);
  }

  /// A basis movement without a target.
  [[nodiscard]] constexpr bool is_continuous() const {
    using enum MovementDetail;
    return state == MovementState::Basis &&
           is_one_of(detail, Negative, Positive, NegativeTriggerStop, PositiveTriggerStop);
  }
};

/// The drive's cyclic status.
struct Monitor {
  std::int32_t position;  ///< [units]; by default the set position.
  float speed;            ///< [units/s]; by default the set speed.
  Bool8 error;            ///< The drive or the message block holds an error.
  Bool8 warning;          ///< The drive or the message block holds a warning.
  Bool8 lag_warning;
  std::uint8_t reserved;
};

/// Makes the drive react as it does to a command that it cannot carry out.
struct CommandErrorRequest {
  std::uint16_t response;
  Bool8 done;
  Bool8 failed;
};

/// A commissioning tool's hold on the axis.
struct NcTest {
  Bool8 NcTestNoCopy;  ///< The tool works on this structure itself.
  Bool8 NcTestNoStop;  ///< Leaving the test does not stop a movement.
  std::uint16_t reserved;
  NcLinkArea link;
  Ptr32<void> TestStructure;  ///< The structure that the NC object uses in test mode.
  std::uint8_t reserved_2[32];
};

/// The PLCopen state as applications see it.
enum class PlcopenState : std::uint8_t {
  Unknown = 0,
  Disabled = 1,
  StandStill = 2,
  Homing = 3,
  ErrorStop = 4,
  Stopping = 5,
  DiscreteMotion = 6,
  ContinuousMotion = 7,
  SynchronizedMotion = 8,
  OtherMotion = 9,  ///< Started by something other than a function block.
  TestError = 10,   ///< An error while a commissioning tool has the axis.
};

struct KVX10AXIS_typ {
  Ptr32<NcObj> nc_object;
  std::uint16_t size;
  std::uint16_t reserved;
  std::uint16_t manager_version;
  std::uint16_t drive_system_version;
  std::uint32_t reserved_2;
  ObjectIdentity identity;
  HardwareSummary hardware;
  SimulationGroup simulation;
  Bool8 initialised;  ///< The drive has taken every parameter group.
  std::uint8_t reserved_3[3];
  InitModuleStatus init_module;
  NetworkStatus network;
  ServiceBlock service;
  DataBlockService data_block;
  DigitalInputGroup inputs;
  EncoderGroup encoder;
  LimitGroup limits;
  ControllerGroup controller;
  Movement movement;
  StopGroup stop;
  HomingGroup homing;
  BasisMovementGroup basis;
  SetupArea setup;
  Monitor monitor;
  MessageBlock message;
  CommandErrorRequest command_error;
  NcTest nc_test;
  Ptr32<NcObj> own_nc_object;  ///< `nc_object` once more; the setup and safety entries use it.
  Ptr32<KVX10AXIS_typ> setup_owner;  ///< The structure that a CNC's setups work on.
  PlcopenState plcopen_state;
  std::uint8_t reserved_4[3];

  [[nodiscard]] constexpr bool is_virtual() const {
    return identity.type == NcObjectType::VirtualAxis;
  }
  [[nodiscard]] constexpr bool on_software_drive() const {
    return identity.interface_kind == InterfaceKind::SoftwareDrive;
  }
};
KVX10_ASSERT_SIZE(KVX10AXIS_typ, 1160);

}  // namespace kvx10

using kvx10::KVX10AXIS_typ;
