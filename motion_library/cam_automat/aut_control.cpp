// MC_QX_AutControl: the automat in one block. It writes an `AutUserData` with every entry forced,
// takes the commands on rising edges and the signals as levels, and shows the automat's status.
//
//   Idle ─▶ EnableList ─▶ AwaitEnable ─▶ StatusSetup ─▶ Ready ◀────────────────────────┐
//                                         InitAutData │ start, stop, restart, lock, signals
//              CheckData ─▶ Transfer ─▶ WriteData ◀─▶ AwaitData      Command ─▶ AwaitCommand
//   a command error, or Enable FALSE:  Halt ─▶ AwaitHalt ─▶ Ready, Idle or the error
//
// A command error halts a running automat before it shows; the errors that end the block at once
// leave the axis as it is.

#include <cstring>

#include <kvx10/mc/cam_automat.hpp>

#include "cam_automat/aut_data.hpp"
#include "cam_automat/automat_master.hpp"
#include "cam_automat/automat_start.hpp"
#include "frame/automat/master.hpp"
#include "frame/automat/owner.hpp"
#include "frame/automat/stop_coupling.hpp"
#include "frame/block.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/cyclic/slots.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_AutControl_typ;

enum class State : std::uint8_t {
  Idle = 0,
  CheckData = 1,
  Transfer = 2,
  StatusSetup = 6,
  EnableList = 100,
  AwaitEnable = 101,
  WriteData = 124,
  AwaitData = 125,
  Ready = 200,
  Command = 201,
  AwaitCommand = 202,
  Halt = 211,
  AwaitHalt = 212,
  Halted = 213,
};

constexpr BlockKind<ListLock, MasterListLock, SendLock, ReceiveLock, CyclicLock> kind{
    .id = FbId::AutControl};

constexpr std::uint8_t all_signals = 15;
constexpr std::uint8_t running_status = 2;  ///< Above it the automat moves the axis.
constexpr std::uint8_t stopped_status = 1;

constexpr McAxisState startable_states[] = {
    McAxisState::StandStill,        McAxisState::DiscreteMotion,   McAxisState::Halting,
    McAxisState::DiscreteEventMove, McAxisState::ContinuousMotion, McAxisState::ContinuousEventMove,
    McAxisState::TorqueControl,     McAxisState::AutomatRunning,   McAxisState::CyclicSynchronized,
};

bool is_coupled(const McObj& axis) {
  return is_one_of(axis.state, McAxisState::Geared, McAxisState::CamCoupled);
}

/// The errors that pass through the halt first.
Step command_error(Instance& fb, ErrorCode error) {
  fb.CommandError = error;
  return go_to(State::Halt);
}

std::uint8_t signal_levels(const Instance& fb) {
  return static_cast<std::uint8_t>(fb.Signal1 | fb.Signal2 << 1 | fb.Signal3 << 2 |
                                   fb.Signal4 << 3);
}

// Set-up
// ------

Step enable_list(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  fb.WrittenLock = 0;
  fb.LastSignals = 0;
  // A coupling block's automat is left alone: the block only shows its status.
  if (is_coupled(axis)) return go_to(State::StatusSetup);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(AxisPar::AutomatLock, AutLock::Open);
  list.add(AxisPar::AutomatResetSignal, all_signals);
  return list.send(kind.id) ? next_call(State::AwaitEnable) : retry();
}

Step await_enable(Instance& fb, McObj& axis) {
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return go_to(State::StatusSetup);
    case Transfer::Cancelled: return fail(ErrorCode::AbortedByOtherBlock);
    default: return command_error(fb, ErrorCode::DriveError);
  }
}

Step status_setup(Instance& fb, McObj& axis) {
  const CycInitRecord request{.fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey};
  const auto entry = [&](AxisPar par, std::uint16_t& position) {
    return CycReadEntry{axis.par_id(par), sizeof(std::uint8_t), &position};
  };
  if (const auto obstacle =
          CyclicReadInit(axis, request,
                         {entry(AxisPar::AutomatStatus, fb.StatusPosition),
                          entry(AxisPar::AutomatActualState, fb.StatePosition),
                          entry(AxisPar::AutomatActualCamType, fb.CamTypePosition)})) {
    return *obstacle;
  }
  fb.ValidLatch = true;
  return go_to(State::Ready);
}

// Ready
// -----

struct Edges {
  bool start, stop, restart, data;
  [[nodiscard]] int count() const { return start + stop + restart + data; }
};

Edges take_edges(Instance& fb) {
  const Edges edges{.start = fb.Start && !fb.LastStart,
                    .stop = fb.Stop && !fb.LastStop,
                    .restart = fb.Restart && !fb.LastRestart,
                    .data = fb.InitAutData && !fb.LastInitAutData};
  fb.LastStart = fb.Start;
  fb.LastStop = fb.Stop;
  fb.LastRestart = fb.Restart;
  fb.LastInitAutData = fb.InitAutData;
  const std::uint8_t levels = signal_levels(fb);
  fb.SetMask |= static_cast<std::uint8_t>(levels & ~fb.LastSignals);
  fb.ResetMask |= static_cast<std::uint8_t>(~levels & fb.LastSignals & all_signals);
  fb.LastSignals = levels;
  return edges;
}

Obstacle check_axes(Instance& fb, const McObj& axis) {
  if (axis_changed(fb)) return command_error(fb, ErrorCode::AxisChanged);
  const McObj* master = stored_master(fb);
  if (axis.automat_owner == kind.id && master != nullptr && !on_same_channel(*master, axis)) {
    const CheckMultiRecord record{.checks = Checks{Check::StillSending},
                                  .master_input = fb.StoredMaster.get(),
                                  .slave_input = fb.Axis.get(),
                                  .send_index = fb.SendIndex};
    if (CheckFunctMulti(*master, axis, record)) {
      return command_error(fb, ErrorCode::CyclicPositionTransferAborted);
    }
  }
  if (fb.Running && axis.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
  return {};
}

Step begin_data(Instance& fb, const McObj& axis) {
  if (!fb.DataAddress) return command_error(fb, ErrorCode::DataAddressInvalid);
  std::memcpy(&fb.Data, fb.DataAddress.get(), sizeof fb.Data);
  if (const auto obstacle = choose_data_master(fb.Data, fb.Axis, axis, fb.StoredMaster)) {
    return command_error(fb, obstacle->error);
  }
  fb.DataInitialized = false;
  return go_to(State::CheckData);
}

Step ready(Instance& fb, McObj& axis) {
  if (!fb.Enable) return go_to(State::Halt);
  if (const auto obstacle = check_axes(fb, axis)) return *obstacle;
  const Edges edges = take_edges(fb);
  if (edges.count() > 1) return command_error(fb, ErrorCode::MultipleCommands);
  if (edges.stop) fb.PendingCommand = to_underlying(AutCommand::Stop);
  if (edges.data) return begin_data(fb, axis);
  if (edges.start) fb.PendingCommand = to_underlying(AutCommand::Start);
  if (edges.restart) {
    if (axis.is_virtual()) return fail(ErrorCode::MovementNotAllowed);
    fb.PendingCommand = to_underlying(AutCommand::Restart);
  }
  const bool wants_list = fb.PendingCommand != 0 || fb.SetMask != 0 || fb.ResetMask != 0 ||
                          fb.ParLockValue != fb.WrittenLock;
  return wants_list ? go_to(State::Command) : stay();
}

// The data
// --------

constexpr AutDataSelection whole_program{};

Step check_data(Instance& fb, McObj& axis) {
  if (is_coupled(axis)) return fail(ErrorCode::MovementNotAllowed);
  const auto start = prepare_aut_data(fb.Data, whole_program, 0, *stored_master(fb), axis);
  if (!start) return command_error(fb, ErrorCode::InvalidInput);
  fb.StartPositionValue = *start;
  fb.Cursor = {};
  fb.WalkFinished = fb.ProgramOwned = false;
  return go_to(State::Transfer);
}

Step transfer(Instance& fb, McObj& slave) {
  McObj& master = *stored_master(fb);
  const CheckMultiRecord checks =
      unchanged_axes(fb.Data.Master, fb.Axis, fb.Data.MasterParID, fb.Data.MasterParID);
  if (const auto obstacle = CheckFunctMulti(master, slave, checks)) {
    return obstacle->is_failure() ? command_error(fb, obstacle->error) : *obstacle;
  }
  const MasterSendRecord request{.fb = kind.id,
                                 .master = master,
                                 .send_keys = SendKeys{fb.MasterListKey, fb.SendKey},
                                 .slave = &slave,
                                 .receive_keys = ReceiveKeys{fb.ListKey, fb.ReceiveKey}};
  MasterLink link;
  if (const auto obstacle = MasterSendInit(request, link)) {
    return obstacle->is_failure() ? command_error(fb, obstacle->error) : *obstacle;
  }
  fb.SendIndex = link.send_index;
  fb.MasterOnSlave = master_par_id_on_slave(master, slave, fb.Data.MasterParID, link);
  return go_to(State::WriteData);
}

/// The coupling master record changes only once the drive holds the whole program.
Step data_written(Instance& fb, McObj& slave) {
  const bool par_id = fb.Data.MasterParID != ParId::None;
  slave.coupling_master = {.axis = stored_master(fb),
                           .given = fb.Data.MasterParID,
                           .max_master_speed = par_id ? fb.Data.MaxMasterVelocity : 0.0f,
                           .last_written = fb.MasterOnSlave};
  fb.DataInitialized = true;
  return go_to(State::Ready);
}

Step write_data(Instance& fb, McObj& slave) {
  const McObj& master = *stored_master(fb);
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  AutomatWriter writer{slave, list, {.running = fb.Running, .on_can = slave.channel->on_can()}};
  const AutDataWrite write{.data = fb.Data,
                           .selection = whole_program,
                           .master_units = aut_data_master_units(fb.Data, 0, master.modulo),
                           .slave_units = slave.modulo,
                           .force = Force::Always,
                           .master_on_slave = fb.MasterOnSlave,
                           .start_position = fb.StartPositionValue,
                           .skips_states_without_profile = true};
  const AutWalkCursor before = fb.Cursor;
  fb.WalkFinished = walk_aut_data(write, writer, fb.Cursor, slave) == WalkEnd::Finished;
  if (list.empty()) return fb.WalkFinished ? data_written(fb, slave) : retry();
  if (!list.send(kind.id)) {
    fb.Cursor = before;
    return retry();
  }
  if (!fb.ProgramOwned) {
    // The drive has the global part from this list on: the program is this block's.
    fb.ProgramOwned = true;
    slave.automat_owner = kind.id;
  }
  return next_call(State::AwaitData);
}

Step await_data(Instance& fb, McObj& slave) {
  switch (poll_list(slave, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Cancelled: return fail(ErrorCode::AbortedByOtherBlock);
    case Transfer::Failed: return command_error(fb, ErrorCode::InvalidInput);
    case Transfer::Done: break;
  }
  if (!fb.WalkFinished) return go_to(State::WriteData);
  return data_written(fb, slave);
}

// Commands
// --------

AutCommand pending_command(const Instance& fb) { return AutCommand{fb.PendingCommand}; }

Obstacle check_command(Instance& fb, const McObj& axis) {
  const bool moves = fb.PendingCommand != 0;
  const Checks checks = moves
                            ? Checks{Check::AxisUnchanged, Check::Initialised, Check::ControllerOn}
                            : Checks{Check::AxisUnchanged, Check::Initialised};
  if (const auto obstacle = check(fb, axis, checks)) {
    return obstacle->is_failure() ? command_error(fb, obstacle->error) : *obstacle;
  }
  const bool starts = moves && pending_command(fb) != AutCommand::Stop;
  if (fb.Running || starts) {
    if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
    if (starts && axis.state == McAxisState::Stopping) return fail(ErrorCode::AbortedByOtherBlock);
  }
  if (moves) {
    bool allowed = false;
    switch (pending_command(fb)) {
      case AutCommand::Stop: allowed = axis.state == McAxisState::AutomatRunning; break;
      case AutCommand::Start:
        allowed = std::ranges::find(startable_states, axis.state) != std::end(startable_states);
        break;
      case AutCommand::Restart:
        allowed = axis.state == McAxisState::StandStill ||
                  cyclic_value<std::uint8_t>(*axis.channel, fb.StatusPosition) == stopped_status;
        break;
    }
    if (!allowed) return fail(ErrorCode::MovementNotAllowed);
  }
  const bool changes = fb.SetMask != 0 || fb.ResetMask != 0 || fb.ParLockValue != fb.WrittenLock;
  if (changes && is_coupled(axis)) return fail(ErrorCode::NotInThisState);
  if (starts) return fail_on(check_automat_start(axis));
  return {};
}

Step command(Instance& fb, McObj& axis) {
  if (const auto obstacle = check_command(fb, axis)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const bool lock_changed = fb.ParLockValue != fb.WrittenLock;
  if (lock_changed) list.add(AxisPar::AutomatLock, fb.ParLockValue);
  if (fb.ResetMask != 0) list.add(AxisPar::AutomatResetSignal, fb.ResetMask);
  if (fb.SetMask != 0) list.add(AxisPar::AutomatSetSignal, fb.SetMask);
  const AutCommand pending = pending_command(fb);
  const bool starts = fb.PendingCommand != 0 && pending != AutCommand::Stop;
  const float deceleration =
      halt_deceleration(axis, fb.Deceleration).value_or(own_limits(axis).positive_deceleration);
  if (fb.PendingCommand != 0 && pending == AutCommand::Stop) {
    list.add(AxisPar::HaltWithDeceleration, deceleration);
  }
  if (starts && !add_automat_start(axis, list, pending, deceleration)) return retry();
  if (!list.send(kind.id, {.movement = starts, .library = true})) return retry();
  fb.WrittenLock = fb.ParLockValue;
  fb.SetMask = fb.ResetMask = 0;
  return next_call(State::AwaitCommand);
}

Step await_command(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Cancelled: return fail(ErrorCode::AbortedByOtherBlock);
    case Transfer::Failed: fb.PendingCommand = 0; return command_error(fb, ErrorCode::DriveError);
    case Transfer::Done: break;
  }
  const AutCommand pending = pending_command(fb);
  if (fb.PendingCommand != 0 && pending != AutCommand::Stop) {
    fb.Command = announce_command(axis, kind.id);
    (void)take_ownership(axis, Command{kind.id, fb.Command}, McAxisState::AutomatRunning);
  }
  fb.PendingCommand = 0;
  return go_to(State::Ready);
}

// Halt
// ----

Step halt(Instance& fb, const McObj& axis) {
  fb.ValidLatch = fb.Enable && fb.ValidLatch;
  fb.PendingCommand = 0;
  if (axis.state != McAxisState::AutomatRunning) return go_to(State::Halted);
  fb.HaltProgress = {};
  fb.Command = axis.owner.number;
  return go_to(State::AwaitHalt);
}

Step after_halt(Instance& fb, McObj& axis) {
  {
    const McObjLock lock{axis};
    if (!lock) return retry();
    if (axis.owner.number == fb.Command && axis.owner.fb == kind.id) axis.owner.fb = FbId::None;
  }
  if (fb.CommandError != ErrorCode::None) return fail(fb.CommandError);
  return fb.Enable ? go_to(State::Ready) : idle();
}

Step await_halt(Instance& fb, McObj& axis) {
  const HaltRequest request{.fb = kind.id,
                            .slave = axis,
                            .list_key = fb.ListKey,
                            .command = fb.Command,
                            .deceleration = halt_deceleration(axis, fb.Deceleration),
                            .refusal_fails = false};
  if (const auto obstacle = StopCoupling(request, fb.HaltProgress)) return *obstacle;
  if (fb.HaltProgress.list == Transfer::Failed && fb.CommandError == ErrorCode::None) {
    fb.CommandError = ErrorCode::DriveError;
  }
  return after_halt(fb, axis);
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: fb.CommandError = ErrorCode::None; return go_to(State::EnableList);
    case State::EnableList: return enable_list(fb, axis);
    case State::AwaitEnable: return await_enable(fb, axis);
    case State::StatusSetup: return status_setup(fb, axis);
    case State::Ready: return ready(fb, axis);
    case State::CheckData: return check_data(fb, axis);
    case State::Transfer: return transfer(fb, axis);
    case State::WriteData: return write_data(fb, axis);
    case State::AwaitData: return await_data(fb, axis);
    case State::Command: return command(fb, axis);
    case State::AwaitCommand: return await_command(fb, axis);
    case State::Halt: return halt(fb, axis);
    case State::AwaitHalt: return await_halt(fb, axis);
    case State::Halted: return after_halt(fb, axis);
    default: return idle();
  }
}

void show_status(Instance& fb) {
  const McObj* axis = fb.ValidLatch ? stored_axis(fb) : nullptr;
  if (axis == nullptr) {
    fb.ActualStateIndex = fb.ActualCamType = 0;
    fb.Running = false;
    return;
  }
  const McAxisData& channel = *axis->channel;
  fb.Running = cyclic_value<std::uint8_t>(channel, fb.StatusPosition) > running_status;
  fb.ActualStateIndex = cyclic_value<std::uint8_t>(channel, fb.StatePosition);
  fb.ActualCamType = cyclic_value<std::uint8_t>(channel, fb.CamTypePosition);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_AutControl(MC_QX_AutControl_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  (void)run_block(*fb, kind, pass);
  show_status(*fb);
  if (!fb->Enable || fb->Error || !fb->InitAutData) fb->DataInitialized = false;
  if (!fb->Enable || fb->Error) fb->Valid = false;
}
