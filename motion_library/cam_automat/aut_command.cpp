// MC_QX_AutCommand: starts, stops, halts and restarts an automat that the configuration blocks have
// programmed, sets its signals and its lock, and shows its status while it is enabled.
//
//   Idle ─▶ CreateCollector ─▶ AwaitCollector ─▶ RegisterReads ─▶ Ready ◀──────────────┐
//                                                       start, lock, signals │ stop, halt  │
//                                                       Command ─▶ AwaitCommand   Halt ─▶ AwaitHalt
//
// A drive BIT instance packs the automat's status, active state and cam type into one word, which
// the block reads in every cycle with the active state's cam data index.

#include <algorithm>

#include <kvx10/mc/cam_automat.hpp>

#include "cam_automat/automat_start.hpp"
#include "frame/automat/owner.hpp"
#include "frame/automat/stop_coupling.hpp"
#include "frame/automat/writer.hpp"
#include "frame/block.hpp"
#include "frame/block/limits.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/resources.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_AutCommand_typ;

enum class State : std::uint8_t {
  Idle = 0,
  CreateCollector = 1,
  AwaitCollector = 2,
  RegisterReads = 6,
  Ready = 10,
  Command = 11,
  AwaitCommand = 12,
  Halt = 20,
  AwaitHalt = 21,
  Ended = 200,
};

constexpr BlockKind<ListLock, CyclicLock> kind{
    .id = FbId::AutCommand, .aborted = State::Ended, .awaits_init = true};

/// The automat's status as ParID 900 and the packed word show it.
enum class AutStatus : std::uint8_t { Inactive = 0, Stopped = 1, Running = 3 };

constexpr std::uint32_t bit_mode_pack = 4;

constexpr McAxisState startable_states[] = {
    McAxisState::StandStill,        McAxisState::DiscreteMotion,   McAxisState::Halting,
    McAxisState::DiscreteEventMove, McAxisState::ContinuousMotion, McAxisState::ContinuousEventMove,
    McAxisState::TorqueControl,     McAxisState::AutomatRunning,   McAxisState::CyclicSynchronized,
};

bool is_synchronised(McAxisState state) {
  return plcopen_state(state) == PlcopenState::SynchronizedMotion;
}

// Edges
// -----

std::uint8_t signal_bits(bool s1, bool s2, bool s3, bool s4) {
  return static_cast<std::uint8_t>(s1 | s2 << 1 | s3 << 2 | s4 << 3);
}
std::uint8_t set_signals(const Instance& fb) {
  return signal_bits(fb.SetSignal1, fb.SetSignal2, fb.SetSignal3, fb.SetSignal4);
}
std::uint8_t reset_signals(const Instance& fb) {
  return signal_bits(fb.ResetSignal1, fb.ResetSignal2, fb.ResetSignal3, fb.ResetSignal4);
}

void capture_edges(Instance& fb) {
  fb.StartPending |= fb.Start && !fb.LastStart;
  fb.HaltPending |= fb.Halt && !fb.LastHalt;
  fb.RestartPending |= fb.Restart && !fb.LastRestart;
  fb.StopPending |= fb.Stop && !fb.LastStop;
  if (fb.ParLock && !fb.LastParLock) {
    fb.LockPending = true;
    fb.ParLockLatched = fb.ParLockValue;
  }
  fb.SetMask |= static_cast<std::uint8_t>(set_signals(fb) & ~fb.LastSetSignals);
  fb.ResetMask |= static_cast<std::uint8_t>(reset_signals(fb) & ~fb.LastResetSignals);
}

/// While the block sets itself up an input that falls is forgotten, so that an edge that comes
/// meanwhile is served once the block is ready.
void remember_inputs(Instance& fb) {
  const bool settled = fb.Valid || fb.Error || State{fb.State} == State::Ended;
  const auto keep = [settled](bool& last, bool input) { last = settled ? input : last && input; };
  keep(fb.LastStart, fb.Start);
  keep(fb.LastHalt, fb.Halt);
  keep(fb.LastRestart, fb.Restart);
  keep(fb.LastStop, fb.Stop);
  keep(fb.LastParLock, fb.ParLock);
  const auto keep_bits = [settled](std::uint8_t& last, std::uint8_t input) {
    last = settled ? input : static_cast<std::uint8_t>(last & input);
  };
  keep_bits(fb.LastSetSignals, set_signals(fb));
  keep_bits(fb.LastResetSignals, reset_signals(fb));
}

void clear_pending(Instance& fb) {
  fb.StartPending = fb.HaltPending = fb.RestartPending = fb.StopPending = fb.LockPending = false;
  fb.SetMask = fb.ResetMask = 0;
}

bool has_conflict(const Instance& fb) {
  const int commands = fb.StartPending + fb.HaltPending + fb.RestartPending + fb.StopPending;
  return commands > 1 || (fb.SetMask & fb.ResetMask) != 0;
}

// Status
// ------

void clear_status(Instance& fb) {
  fb.Running = fb.Stopped = fb.InCam = fb.InCompensation = false;
  fb.ActualStateIndex = 0;
  fb.ActualCamDataIndex = 0;
  fb.Status = fb.CamType = 0;
}

void show_status(Instance& fb, const McObj& axis) {
  if (check_automat_start(axis) != ErrorCode::None) return;  // Another block's outputs.
  const McAxisData& channel = *axis.channel;
  const auto packed = cyclic_value<std::uint32_t>(channel, fb.PackedPosition);
  fb.Status = static_cast<std::uint8_t>(packed);
  fb.CamType = static_cast<std::uint8_t>(packed >> 16);
  if (AutStatus{fb.Status} == AutStatus::Inactive) {
    clear_status(fb);
    return;
  }
  fb.ActualStateIndex = static_cast<std::uint8_t>(packed >> 8);
  fb.ActualCamDataIndex = cyclic_value<std::uint16_t>(channel, fb.CamIndexPosition);
  fb.InCompensation = fb.CamType != 0;
  fb.InCam = fb.CamType == 0;
  if (AutStatus{fb.Status} == AutStatus::Stopped) fb.Running = false, fb.Stopped = true;
  if (AutStatus{fb.Status} == AutStatus::Running) fb.Running = true, fb.Stopped = false;
}

// Set-up
// ------

Step start(Instance& fb, const McObj& axis) {
  clear_pending(fb);
  clear_status(fb);
  fb.PendingError = ErrorCode::None;
  fb.StartSent = fb.StartedHere = fb.LockSent = false;
  fb.ParLockDone = false;
  // Every halt, the stop of a virtual axis and the torque exit take it: never 0 or NaN.
  fb.DecelerationValue =
      halt_deceleration(axis, fb.Deceleration).value_or(own_limits(axis).positive_deceleration);
  return go_to(State::CreateCollector);
}

Step create_collector(Instance& fb, McObj& axis) {
  if (!fb.Enable) return restart();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const DfbClaim claim{.type = DfbType::Bit, .user = kind.id};
  if (const auto obstacle = claim_dfb(axis, claim, fb.BitInstance)) return *obstacle;
  const Dfb bit{fb.BitInstance};
  const AxisPar sources[] = {AxisPar::AutomatStatus, AxisPar::AutomatActualState,
                             AxisPar::AutomatActualCamType};
  list.add(ParId::CreateFunctionBlock, bit[DfbPar::BitMode]);
  for (unsigned input = 0; input < 3; ++input) {
    list.add(bit[DfbPar::BitInput1 + input], axis.par_id(sources[input]));
  }
  for (unsigned input = 0; input < 3; ++input) {
    list.add(bit[DfbPar::BitMask1 + input], std::uint32_t{0xFF});
    list.add(bit[DfbPar::BitShift1 + input], std::uint32_t{8 * input});
  }
  list.add(bit[DfbPar::BitMode], static_cast<std::uint16_t>(bit_mode_pack));
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitCollector) : retry();
}

Step register_reads(Instance& fb, McObj& axis) {
  const CycInitRecord request{
      .fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey, .released = !fb.Enable};
  const CycReadEntry packed{Dfb{fb.BitInstance}[DfbPar::BitResult1], sizeof(std::uint32_t),
                            &fb.PackedPosition};
  const CycReadEntry cam_index{axis.par_id(AxisPar::AutomatActualCamIndex), sizeof(std::uint16_t),
                               &fb.CamIndexPosition};
  if (const auto obstacle = CyclicReadInit(axis, request, {packed, cam_index})) return *obstacle;
  fb.ValidLatch = true;
  return go_to(State::Ready);
}

// Ready
// -----

Step ready(Instance& fb, const McObj& axis) {
  if (!fb.Enable) {
    fb.ValidLatch = false;
    clear_status(fb);
    return go_to(State::Halt);
  }
  if (fb.StartedHere) {
    if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
    if (axis.owner != Command{kind.id, fb.Command}) return aborted();
  }
  if (!fb.ParLock) fb.ParLockDone = false;
  if (fb.StopPending || fb.HaltPending) return go_to(State::Halt);
  const bool wants_list = fb.StartPending || fb.RestartPending || fb.LockPending ||
                          fb.SetMask != 0 || fb.ResetMask != 0;
  return wants_list ? go_to(State::Command) : stay();
}

// Commands
// --------

/// What keeps the pending commands from the list: a step, or a pending error for the halt.
Obstacle check_commands(Instance& fb, const McObj& axis) {
  const auto hold = [&fb](ErrorCode error) {
    fb.PendingError = error;
    return Obstacle{go_to(State::Halt)};
  };
  if (has_conflict(fb)) return hold(ErrorCode::MultipleCommands);
  if (fb.StartPending &&
      std::ranges::find(startable_states, axis.state) == std::end(startable_states)) {
    return fail(ErrorCode::NotInThisState);
  }
  if (fb.RestartPending && axis.state != McAxisState::StandStill) {
    return hold(ErrorCode::NotInThisState);
  }
  const bool coupled =
      is_one_of(axis.state, McAxisState::Geared, McAxisState::CamCoupled, McAxisState::CamApproach);
  if ((fb.SetMask != 0 || fb.ResetMask != 0) && coupled) return fail(ErrorCode::NotInThisState);
  if ((fb.StartPending || fb.RestartPending) && check_automat_start(axis) != ErrorCode::None) {
    return hold(ErrorCode::AutomatNotInitialized);
  }
  if (fb.LockPending && fb.ParLockLatched > to_underlying(AutLock::UntilSwitchPoint)) {
    return hold(ErrorCode::InvalidInput);
  }
  return {};
}

void add_further(Instance& fb, McObj& axis, ListWriter& list) {
  if (fb.StopPending) {
    if (axis.is_virtual()) {
      list.add(AxisPar::HaltWithDeceleration, fb.DecelerationValue);
    } else {
      list.add(AxisPar::AutomatCommand, AutCommand::Stop);
      fb.StartedHere = false;
    }
  }
  if (fb.LockPending) list.add(AxisPar::AutomatLock, fb.ParLockLatched);
  if (fb.SetMask != 0) list.add(AxisPar::AutomatSetSignal, fb.SetMask);
  if (fb.ResetMask != 0) list.add(AxisPar::AutomatResetSignal, fb.ResetMask);
}

Step command(Instance& fb, McObj& axis) {
  if (!fb.Enable) return go_to(State::Halt);
  if (const auto obstacle = check_commands(fb, axis)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const bool starts = fb.StartPending || fb.RestartPending;
  const AutCommand start = fb.StartPending ? AutCommand::Start : AutCommand::Restart;
  if (starts && !add_automat_start(axis, list, start, fb.DecelerationValue)) return retry();
  add_further(fb, axis, list);
  const bool movement = starts || fb.StopPending;
  if (!list.send(kind.id, {.movement = movement, .library = true})) return retry();
  fb.StartSent = starts;
  fb.LockSent = fb.LockPending;
  if (starts) {
    fb.Command = announce_command(axis, kind.id, McAxisState::AutomatRunning);
    fb.StartedHere = true;
  }
  clear_pending(fb);
  return next_call(State::AwaitCommand);
}

Step await_command(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Cancelled: return aborted();
    case Transfer::Failed: fb.PendingError = ErrorCode::DriveError; return go_to(State::Halt);
    case Transfer::Done: break;
  }
  fb.ParLockDone |= fb.LockSent;
  if (fb.StartSent) {
    if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
    (void)take_ownership(axis, Command{kind.id, fb.Command}, McAxisState::AutomatRunning);
  }
  return go_to(State::Ready);
}

// Halt
// ----

Step halt(Instance& fb, McObj& axis) {
  const bool running = axis.state == McAxisState::AutomatRunning;
  if (!fb.Enable && !running) return idle();
  if (fb.PendingError != ErrorCode::None && !running) return fail(fb.PendingError);
  if (fb.HaltPending && !running) return fail(ErrorCode::NotInThisState);
  if (fb.StopPending && !running) {
    if (is_synchronised(axis.state)) return fail(ErrorCode::NotInThisState);
    if (axis.is_virtual()) {
      fb.StopPending = false;
      return go_to(State::Ready);
    }
    return go_to(State::Command);
  }
  if (has_conflict(fb)) fb.PendingError = ErrorCode::MultipleCommands;
  fb.HaltStops = fb.StopPending && !axis.is_virtual();
  fb.Command = axis.owner.number;
  fb.StartedHere = fb.HaltPending = fb.StopPending = false;
  fb.HaltProgress = {};
  return go_to(State::AwaitHalt);
}

Step after_halt(Instance& fb, McObj& axis, Transfer list) {
  if (list == Transfer::Cancelled) return aborted();
  if (list == Transfer::Failed) fb.PendingError = ErrorCode::DriveError;
  const bool still_ours = axis.owner.number == fb.Command;
  if (still_ours && axis.owner.fb == kind.id) axis.owner.fb = FbId::None;
  if (!fb.Enable) return idle();
  if (fb.PendingError != ErrorCode::None) return fail(fb.PendingError);
  return still_ours ? go_to(State::Ready) : aborted();
}

Step await_halt(Instance& fb, McObj& axis) {
  const HaltEntry stop{axis.par_id(AxisPar::AutomatCommand), to_underlying(AutCommand::Stop)};
  const HaltRequest request{.fb = kind.id,
                            .slave = axis,
                            .list_key = fb.ListKey,
                            .command = fb.Command,
                            .deceleration = fb.DecelerationValue,
                            .further = fb.HaltStops ? std::span{&stop, 1} : std::span<HaltEntry>{},
                            .refusal_fails = false};
  if (const auto obstacle = StopCoupling(request, fb.HaltProgress)) return *obstacle;
  const McObjLock lock{axis};
  if (!lock) return retry();
  return after_halt(fb, axis, fb.HaltProgress.list);
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::CreateCollector: return create_collector(fb, axis);
    case State::AwaitCollector:
      return await_list(axis, fb.ListKey, go_to(State::RegisterReads),
                        fail(ErrorCode::InvalidInput));
    case State::RegisterReads: return register_reads(fb, axis);
    case State::Ready: return ready(fb, axis);
    case State::Command: return command(fb, axis);
    case State::AwaitCommand: return await_command(fb, axis);
    case State::Halt: return halt(fb, axis);
    case State::AwaitHalt: return await_halt(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_AutCommand(MC_QX_AutCommand_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  capture_edges(*fb);
  (void)run_block(*fb, kind, pass);
  const McObj* axis = fb->Valid ? stored_axis(*fb) : nullptr;
  if (axis != nullptr) show_status(*fb, *axis);
  if (fb->Error || !fb->Busy) {
    clear_status(*fb);
    fb->ParLockDone = false;
    if (fb->Error) fb->Valid = false;
  }
  if (State{fb->State} == State::Idle) clear_pending(*fb);
  remember_inputs(*fb);
}
