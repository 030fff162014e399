/// The requests that can be sent to an NC object: a subject and what to do with it.
#pragma once

#include <cstdint>

namespace kvx10 {

/// What an NC action is about.
enum class Subject : std::uint16_t {
  Object = 0,
  Message = 1,
  Limits = 2,
  Move = 3,
  Global = 4,
  ParIdInfo = 16,
  DigitalInputs = 102,
  Encoder = 103,
  Controller = 105,
  Homing = 106,
  BasisMove = 130,
  RelativeMove = 131,
  AbsoluteMove = 132,
  NegativeMove = 133,
  PositiveMove = 134,
  TriggerStop = 137,
  Simulation = 150,
  DataBlock = 162,
  Service = 165,
  StopConfiguration = 261,
  CamProfile = 282,
  DataModule = 301,
  Trace = 304,
  TraceConfiguration = 305,
  CanCyclicData = 320,
  Network = 403,
  NetworkTrace = 404,
  DataObject = 466,
  AxisParameterTable = 563,  ///< A table named in the data-block part of the axis structure.
  ParameterSequence = 565,
  ParameterTable = 566,  ///< A table named in a `DatBlockUser`.
  ParameterList = 567,
  NetworkCoupling = 568,
  RelativeMoveToTrigger = 8323,
  AbsoluteMoveToTrigger = 8324,
  NegativeMoveToTrigger = 8325,
  PositiveMoveToTrigger = 8326,
  RelativeMoveToTriggerWithRest = 12419,  ///< Travels the rest distance also without a trigger.
  AbsoluteMoveToTriggerWithRest = 12420,
  Setup = 16384,  ///< A setup from a parameter table; for a stop, whichever setup runs.
  SetupController = 16489,
  SetupInductionMotor = 16525,
  SetupSynchronousMotor = 16526,
  SetupMotorPhasing = 16527,
  SetupCurrentRipple = 16528,
  SystemRestart = 33171,
  TaskClass = 0xFFFF,
};

/// What to do with a subject. Drives use the same numbers as the values of their command ParIDs.
enum class Action : std::uint16_t {
  None = 0,
  Query = 1,
  Install = 2,
  Halt = 219,
  Acknowledge = 257,
  SwitchOn = 258,
  SwitchOff = 259,
  Start = 260,
  Stop = 261,
  Write = 264,
  Read = 265,
  Info = 268,
  Text = 271,
  Load = 276,
  AdoptActualPosition = 279,
  CommandError = 281,
  Force = 288,
  Reset = 320,
  HardwareInfo = 322,
  Release = 335,
  Upload = 338,
  Download = 339,
  Save = 341,
  Send = 352,
  Receive = 353,
  BroadcastPoint64 = 354,
  BroadcastPoint = 355,
  StartChannel = 368,
  Init = 512,
  AutomaticReadOn = 523,
  AutomaticReadOff = 524,
  StartAndSave = 601,
  UploadAndSave = 679,
  Begin = 682,
  InitAndSwitchOn = 770,
  InitAndStart = 772,
  InitAndStop = 773,
  InitAndLoad = 788,
  InitAndReset = 832,
  InitAndDownload = 851,
  WriteText = 1288,
  ReadText = 1289,
  InterfaceName = 1457,
  TestOn = 2306,
  TestOff = 2307,
  LibraryWrite = 2312,
  LibraryRead = 2313,
  LibraryInit = 2560,
  LibraryWriteText = 3336,
  LibraryReadText = 3337,
  ResetStartIndex = 4416,
  SetStartIndex = 4437,
  InterfaceNumber = 65534,
  ServingTaskClass = 65535,
};

/// Options that are added to an action.
enum class ActionOption : std::uint16_t {
  DataText = 1024,  ///< The value travels as text.
  Library = 2048,   ///< The request may use the ParIDs that are reserved for the motion library.
};

constexpr bool has(Action action, ActionOption option) {
  return (static_cast<unsigned>(action) & static_cast<unsigned>(option)) != 0;
}
constexpr Action with(Action action, ActionOption option) {
  return static_cast<Action>(static_cast<unsigned>(action) | static_cast<unsigned>(option));
}
constexpr Action without(Action action, ActionOption option) {
  return static_cast<Action>(static_cast<unsigned>(action) & ~static_cast<unsigned>(option));
}

struct NcAction {
  Subject subject;
  Action action;

  friend constexpr bool operator==(NcAction, NcAction) = default;
};

/// The actions that have a fixed use. Those that vary by subject (a group INIT, a movement or a
/// setup start) are written as a pair: `NcAction{Subject::Limits, Action::Init}`.
namespace actions {

inline constexpr NcAction acknowledge{Subject::Message, Action::Acknowledge};
inline constexpr NcAction error_text{Subject::Message, Action::Text};
inline constexpr NcAction command_error{Subject::Message, Action::CommandError};
inline constexpr NcAction acknowledge_restart{Subject::SystemRestart, Action::Acknowledge};

inline constexpr NcAction stop{Subject::Move, Action::Stop};
inline constexpr NcAction halt{Subject::BasisMove, Action::Halt};
inline constexpr NcAction stop_setup{Subject::Setup, Action::Stop};
inline constexpr NcAction controller_on{Subject::Controller, Action::SwitchOn};
inline constexpr NcAction controller_off{Subject::Controller, Action::SwitchOff};
inline constexpr NcAction start_homing{Subject::Homing, Action::Start};
inline constexpr NcAction init_and_start_homing{Subject::Homing, Action::InitAndStart};
inline constexpr NcAction force_inputs{Subject::DigitalInputs, Action::Force};

inline constexpr NcAction global_init{Subject::Global, Action::Init};
inline constexpr NcAction load_init_parameters{Subject::Global, Action::Load};
inline constexpr NcAction save_init_parameters{Subject::Global, Action::Save};

inline constexpr NcAction write_par_id{Subject::Service, Action::Write};
inline constexpr NcAction read_par_id{Subject::Service, Action::Read};
inline constexpr NcAction write_par_id_text{Subject::Service, Action::WriteText};
inline constexpr NcAction read_par_id_text{Subject::Service, Action::ReadText};
inline constexpr NcAction par_id_info{Subject::Service, Action::Info};
inline constexpr NcAction copy_hardware_info{Subject::Service, Action::HardwareInfo};

inline constexpr NcAction write_list{Subject::ParameterList, Action::Init};
inline constexpr NcAction write_library_list{Subject::ParameterList, Action::LibraryInit};
inline constexpr NcAction read_list{Subject::ParameterList, Action::Read};
inline constexpr NcAction read_library_list{Subject::ParameterList, Action::LibraryRead};

inline constexpr NcAction download_data_block{Subject::DataBlock, Action::Download};
inline constexpr NcAction upload_data_block{Subject::DataBlock, Action::Upload};
inline constexpr NcAction read_data_block{Subject::DataBlock, Action::Read};
inline constexpr NcAction download_cam_profile{Subject::CamProfile, Action::Download};
inline constexpr NcAction download_sequence{Subject::ParameterSequence, Action::Download};
inline constexpr NcAction start_sequence{Subject::ParameterSequence, Action::Init};
inline constexpr NcAction download_table{Subject::ParameterTable, Action::Download};
inline constexpr NcAction upload_table{Subject::ParameterTable, Action::Upload};
inline constexpr NcAction save_data_object{Subject::DataObject, Action::Save};

inline constexpr NcAction couple_send{Subject::NetworkCoupling, Action::Send};
inline constexpr NcAction couple_receive{Subject::NetworkCoupling, Action::Receive};
inline constexpr NcAction broadcast_point_64{Subject::NetworkCoupling, Action::BroadcastPoint64};
inline constexpr NcAction broadcast_point{Subject::NetworkCoupling, Action::BroadcastPoint};
inline constexpr NcAction start_can_channel{Subject::CanCyclicData, Action::StartChannel};

inline constexpr NcAction init_network{Subject::Network, Action::Init};
inline constexpr NcAction reset_and_init_network{Subject::Network, Action::InitAndReset};
inline constexpr NcAction stop_network_init{Subject::Network, Action::InitAndStop};
inline constexpr NcAction begin_network_init{Subject::Network, Action::Begin};
inline constexpr NcAction read_hardware_info{Subject::Network, Action::HardwareInfo};
/// These two answer with the number asked for in place of a status.
inline constexpr NcAction interface_number{Subject::Network, Action::InterfaceNumber};
inline constexpr NcAction serving_task_class{Subject::Network, Action::ServingTaskClass};

inline constexpr NcAction network_trace_on{Subject::NetworkTrace, Action::SwitchOn};
inline constexpr NcAction network_trace_off{Subject::NetworkTrace, Action::SwitchOff};
inline constexpr NcAction reset_network_trace{Subject::NetworkTrace, Action::Reset};
inline constexpr NcAction save_network_trace{Subject::NetworkTrace, Action::Save};

inline constexpr NcAction start_trace{Subject::Trace, Action::Start};
inline constexpr NcAction start_and_save_trace{Subject::Trace, Action::StartAndSave};
inline constexpr NcAction stop_trace{Subject::Trace, Action::Stop};
inline constexpr NcAction save_trace{Subject::Trace, Action::Save};
inline constexpr NcAction upload_drive_trace{Subject::Trace, Action::Upload};
inline constexpr NcAction load_trace_configuration{Subject::TraceConfiguration, Action::Load};
inline constexpr NcAction save_trace_configuration{Subject::TraceConfiguration, Action::Save};

/// Requests of the parameter-structure entry, which needs no NC object.
inline constexpr NcAction create_data_module{Subject::DataModule, Action::Save};
inline constexpr NcAction describe_par_id{Subject::ParIdInfo, Action::Info};
inline constexpr NcAction query_task_class{Subject::TaskClass, Action::Query};
inline constexpr NcAction install_task_class_hook{Subject::TaskClass, Action::Install};

}  // namespace actions
}  // namespace kvx10
