/// A command: the work that an accepted action leaves for later cycles.
#pragma once

#include <cstdint>

#include <kvx10/actions.hpp>

namespace kvx10::nc {

/// Taken only through `sem_alloc`; its holder frees it by writing false.
using BusyByte = bool;

/// The answer of whatever is called once per cycle until it is through.
enum class Progress : std::uint8_t { Ended, Busy };

enum class NcCmdState : std::uint16_t {
  None = 0,

  InitLimits = 1,
  InitController = 2,
  InitEncoder = 3,
  InitDigitalInputs = 4,
  InitBasisMove = 5,
  InitStop = 6,
  InitHoming = 7,
  InitSimulation = 8,

  SwitchSimulation = 100,
  SwitchController = 101,
  ForceInputs = 102,
  WriteOverride = 103,
  InitTriggerStop = 105,
  CommandError = 106,
  ReadDriveError = 200,
  StartHoming = 300,
  StartMove = 301,

  ServiceData = 400,
  ServiceText = 401,
  GlobalInit = 402,
  ReadHomingStatus = 403,
  ReportError = 404,
  StartSequence = 405,
  WriteList = 406,
  GlobalSave = 407,
  ReadList = 408,
  InitControllerAndSwitchOn = 411,
  StartSetup = 412,
  SaveSetup = 413,  ///< Also its second half, a high-priority command of the module part.
  PollSetup = 414,
  NetworkCoupling = 415,
  BroadcastDataPoint = 416,

  // High-priority commands of an axis.
  Stop = 500,
  Halt = 501,
  ArmLiveSign = 502,
  StopSetup = 503,

  // Commands of a module part or of the parameter trace, which the idle task carries out.
  TraceStart = 600,
  TraceStop = 601,
  TraceUploadStart = 602,
  TraceDataUpload = 603,
  TraceError = 604,
  TraceStatus = 605,
  Transfer = 606,  ///< High priority.
  TraceSave = 609,
  TraceLoadConfiguration = 610,
  TraceSaveConfiguration = 611,
};

/// How far work that goes to the idle task has come.
enum class IdleWork : std::uint8_t { NotPosted, Posted, Ended };

/// The one normal or the one high-priority command that an object can have.
struct Command {
  BusyByte busy = false;         ///< From the acceptance of the action to the end of the command.
  bool queued = false;           ///< All else is filled in, and the NC task may run it.
  bool reset_requested = false;  ///< The network went down between `busy` and `queued`.
  bool keep_busy = false;        ///< It went down while the idle task had the command.

  NcCmdState state = NcCmdState::None;
  NcAction request{};           ///< The action that started it, if one did.
  std::uint16_t parameter = 0;  ///< A value to write, or an error number to report.

  // The handler's own progress. All of it is 0 when it is called for the first time.
  std::uint8_t stage = 0;  ///< Which part of a command that is made of others is running.
  std::uint8_t step = 0;   ///< How far that part has come.
  bool waiting = false;    ///< For the answer to a cyclic request.
  IdleWork idle_work = IdleWork::NotPosted;

  std::uint32_t last_traced = 0;  ///< What the network trace was last told of it as pending.

  template <class Step>
  Step step_as() const {
    return static_cast<Step>(step);
  }
  template <class Step>
  void go_to(Step next) {
    step = static_cast<std::uint8_t>(next);
  }

  /// Takes the command out of its queue and leaves the busy byte alone.
  void unqueue() {
    queued = reset_requested = keep_busy = waiting = false;
    stage = step = 0;
    idle_work = IdleWork::NotPosted;
  }

  void finish() {
    const bool stays_busy = keep_busy;
    unqueue();
    busy = stays_busy;
  }
};

}  // namespace kvx10::nc
