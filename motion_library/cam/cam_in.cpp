// MC_CamIn: couples a slave to a master through a cam of the slave's cam table or the linear
// profile, in four states of the slave drive's cam automat.
//
//   Idle ─ start checks ─┬─ Claim ─ Transfer ─ ReadStatus ─┬─ Position ─ AwaitPosition
//                        │                                 │               │
//                        │                                 │          InPosition ─┐
//                        │                                 │  (relative start)    │
//                        │                                 │    MasterValue ─┐    │
//                        │                                 └─ (direct) ──────┴────┴─ Program
//                        └─ OnlineChange (the block's coupling runs)                    │
//                                   └───────────────► AwaitProgram ◄─────────────────────┘
//                                                           │
//                          WaitForCam ─ WaitForSync ─ InSync ─┬─ Periodic (until taken)
//                                                             └─ Ended (profile done)
//
// A check that fails while the slave is coupled halts it first (Halting); the error follows.

#include <kvx10/mc/cam_coupling.hpp>

#include "frame/automat/coupling.hpp"
#include "frame/automat/units.hpp"
#include "frame/block.hpp"
#include "frame/block/ownership.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/movement/speed_entries.hpp"
#include "frame/movement/torque_drive.hpp"
#include "frame/network/master_value.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_CamIn_typ;

enum class State : std::uint8_t {
  Idle = 0,
  Claim = 1,
  Transfer = 2,
  ReadStatus = 6,
  Position = 10,
  AwaitPosition = 20,
  InPosition = 30,
  MasterValue = 40,
  Program = 70,
  OnlineChange = 90,
  AwaitProgram = 100,
  WaitForCam = 110,
  WaitForSync = 120,
  InSync = 130,
  Periodic = 150,
  Ended = 160,
  Halting = 200,
};

constexpr McAxisState claimable[] = {
    McAxisState::StandStill,       McAxisState::DiscreteMotion,
    McAxisState::Halting,          McAxisState::DiscreteEventMove,
    McAxisState::ContinuousMotion, McAxisState::ContinuousEventMove,
    McAxisState::TorqueControl,    McAxisState::CamCoupled,
    McAxisState::CamApproach,      McAxisState::CyclicSynchronized,
};

// The change of a running coupling holds no drive function blocks.
constexpr CouplingKind coupling{.fb = FbId::CamIn, .claimable = claimable, .library_change = false};

constexpr CouplingBlockKind<> kind{.id = FbId::CamIn, .finished = State::Ended};

/// One event slot of the program; `with_end` gives it the attribute "with the end of the state".
struct CamEvent {
  AutEventType type;
  bool with_end;
  std::uint8_t next_state;
};

using enum AutEventType;
constexpr std::uint8_t end = automat_end;

// State 0 waits for the start position; states 1 to 3 run the cam. Signal 1 asks for the change of
// a periodic cam at its next end, signals 2 and 1 for that of a cam that is not periodic, and
// signal 3 lets the profile that is not periodic end the automat.
constexpr CamEvent state_1_events[] = {{Signal1, true, 2},
                                       {BothOfNextTwo, false, 3},
                                       {Signal1 + 2, true, end},
                                       {EndOfStateBackwards, false, 1}};
constexpr CamEvent state_2_events[] = {{Signal1, true, 2},
                                       {BothOfNextTwo, false, 1},
                                       {Signal1 + 1, true, 1},
                                       {EndOfStateBackwards, false, 3},
                                       {EndOfState, true, end}};
constexpr CamEvent state_3_events[] = {{Signal1 + 1, true, 1},
                                       {Signal1, true, 2},
                                       {EndOfState, true, 2},
                                       {EndOfStateBackwards, false, end}};

struct CamState {
  std::uint8_t number;
  std::span<const CamEvent> events;
};

constexpr CamState cam_states[] = {{1, state_1_events}, {2, state_2_events}, {3, state_3_events}};

// The signals of an online change: which to set, and which of those set before to reset.
constexpr std::uint8_t periodic_change_set = 2, periodic_change_reset = 13;
constexpr std::uint8_t once_change_set = 1, once_change_reset = 14;
constexpr std::uint8_t reset_all_signals = 15, end_after_profile = 4;

[[nodiscard]] bool has_par_id_master(const Instance& fb) {
  return fb.StoredMasterParID != ParId::None;
}

[[nodiscard]] bool is_cam_table_id(std::uint8_t id) {
  return (id >= 1 && id <= 14) || id == cam_table_id::linear_once ||
         id == cam_table_id::linear_periodic;
}

/// The command under which the block's own coupling may own the slave: while a change has not
/// been taken, which has a command of its own, the one of the coupling that it is to change; else
/// the block's.
std::uint8_t running_command(const Instance& fb) {
  return fb.OnlineChange ? fb.ChangedCommand : fb.Coupling.command;
}

/// For the start, the change and the wait for their list: one of them that fails leaves the
/// coupling that the block runs to the drive, with nobody to watch it, and the frame then brings
/// the slave to StandStill once that has ended. A block that has never claimed a slave has no
/// coupling to leave. The other states leave the running coupling's cycle untouched.
Step note_update_error(const Instance& fb, McObj& slave, State from, Step step) {
  if (!step.is_failure() || (from == State::Idle && running_command(fb) == 0)) return step;
  if (running_command(fb) == slave.owner.number) slave.update_error = true;
  return step;
}

class CamIn {
 public:
  CamIn(Instance& fb, McObj& slave, McObj& master)
      : fb_{fb},
        slave_{slave},
        master_{master},
        inputs_{.master = fb.Master.get(),
                .slave = fb.Slave.get(),
                .master_par_id = fb.StoredMasterParID,
                .master_par_id_changed = fb.MasterParID != fb.StoredMasterParID,
                .restarted = is_new_edge(fb)},
        engine_{coupling, fb.Coupling, coupling_keys(fb), master, slave, inputs_} {}

  Step run() {
    switch (State{fb_.State}) {
      case State::Claim: return claim();
      case State::Transfer: return engine_.transfer_master().value_or(go_to(State::ReadStatus));
      case State::ReadStatus: return read_status();
      case State::Position: return position();
      case State::AwaitPosition: return await_position();
      case State::InPosition: return in_position();
      case State::MasterValue: return master_value();
      case State::Program: return program();
      case State::OnlineChange:
        return note_update_error(fb_, slave_, State::OnlineChange, online_change());
      case State::AwaitProgram:
        return note_update_error(fb_, slave_, State::AwaitProgram, await_program());
      case State::WaitForCam: return wait_for_cam();
      case State::WaitForSync: return wait_for_sync();
      case State::InSync: return in_sync();
      case State::Periodic: return periodic();
      case State::Halting: return engine_.halt().value_or(fail(fb_.PendingError));
      default: return idle();
    }
  }

 private:
  /// A new edge starts anew before the slave is claimed, so that a start that the new inputs
  /// refuse announces nothing on it.
  Step claim() {
    if (inputs_.restarted) return restart();
    return engine_.claim().value_or(go_to(State::Transfer));
  }

  Step read_status() {
    const CycReadEntry entries[] = {
        {slave_.par_id(AxisPar::AutomatActualState), 1, &fb_.StatePosition},
        {slave_.par_id(AxisPar::AutomatActualCamIndex), 2, &fb_.CamIndexPosition},
        {slave_.par_id(AxisPar::AutomatMasterOffset), 4, &fb_.OffsetPosition}};
    const State next =
        fb_.StartModeValue == CamStartMode::Direct ? State::Program : State::Position;
    return engine_.read_status({entries[0], entries[1], entries[2]}).value_or(go_to(next));
  }

  /// While the block has announced its command and the slave is not yet coupled.
  [[nodiscard]] Obstacle still_announced() const {
    if (slave_.state == McAxisState::ErrorStop) {
      return fail(ErrorCode::SynchronizedMovementNotPossible);
    }
    if (slave_.last != Command{FbId::CamIn, engine_.command()}) return aborted(slave_.last.fb);
    return {};
  }

  Step position() {
    if (const auto obstacle = engine_.check_then_edge(coupling.program_checks, inputs_.restarted)) {
      return *obstacle;
    }
    if (const auto obstacle = still_announced()) return *obstacle;
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    const SpeedsAndRamps& limits = slave_.app->basis.parameters;
    add_speeds(list, slave_, limits);
    add_ramps(list, slave_, limits);
    leave_torque_mode(list, slave_, slave_.app->limits.maximum.positive_deceleration);
    const PeriodPosition& actual = slave_.modulo.actual;
    const std::int32_t from =
        fb_.StartModeValue == CamStartMode::Absolute ? actual.base : actual.absolute();
    list.add(AxisPar::StartAbsoluteMove, wrapping_add(from, fb_.SlaveOffsetValue));
    return list.send(kind.id, {.movement = true}) ? next_call(State::AwaitPosition) : retry();
  }

  Step await_position() {
    if (const auto obstacle = engine_.check(coupling.read_checks)) return *obstacle;
    const McObjLock lock{slave_};
    if (!lock) return retry();
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return positioning_refused();
      case Transfer::Done: break;
    }
    if (slave_.state == McAxisState::ErrorStop) {
      slave_.parameters.commanded_velocity = 0;
      return fail(ErrorCode::DriveError);
    }
    (void)take_ownership(slave_, {FbId::CamIn, engine_.command()}, McAxisState::CamApproach);
    return go_to(State::InPosition);
  }

  /// The NC manager restores the movement word that it had before the list: any movement that
  /// still runs tells that the inputs were refused, not the drive.
  Step positioning_refused() {
    if (slave_.is_moving()) return fail(ErrorCode::InvalidInput);
    if (slave_.owner.fb == FbId::CamIn) release_axis(slave_);
    if (slave_.state == McAxisState::CamCoupled) slave_.set_state(McAxisState::StandStill);
    slave_.parameters.commanded_velocity = 0;
    return fail(ErrorCode::SynchronizedMovementNotPossible);
  }

  Step in_position() {
    if (inputs_.restarted) return restart();
    const McObjLock lock{slave_};
    if (!lock) return retry();
    if (!engine_.owns_slave()) return aborted(slave_.owner.fb);
    if (slave_.state == McAxisState::ErrorStop) {
      release_axis(slave_);
      return fail(ErrorCode::SynchronizedMovementNotPossible);
    }
    if (slave_.is_moving() || !slave_.app->basis.in_position) return stay();
    slave_.parameters.commanded_velocity = 0;
    return go_to(fb_.StartModeValue == CamStartMode::Relative ? State::MasterValue
                                                              : State::Program);
  }

  Step master_value() {
    if (const auto obstacle = engine_.check_then_edge(coupling.program_checks, inputs_.restarted)) {
      return *obstacle;
    }
    if (const auto obstacle = still_announced()) return *obstacle;
    if (!has_par_id_master(fb_)) {
      fb_.MasterStartValue = master_.modulo.actual.absolute();
      return go_to(State::Program);
    }
    const MasterValueRequest request{.master = master_,
                                     .list_key = fb_.MasterListKey,
                                     .par_id = fb_.StoredMasterParID,
                                     .fb = kind.id};
    return read_master_value(request, fb_.MasterValueType, fb_.MasterStartValue)
        .value_or(go_to(State::Program));
  }

  [[nodiscard]] std::int32_t start_value() const {
    switch (fb_.StartModeValue) {
      case CamStartMode::Absolute:
        if (has_par_id_master(fb_)) return fb_.MasterOffsetValue;
        return next_start_position(master_, fb_.MasterOffsetValue, StartAhead::Beyond);
      case CamStartMode::Relative: return wrapping_add(fb_.MasterStartValue, fb_.MasterOffsetValue);
      default: return fb_.MasterOffsetValue;
    }
  }

  void write_program(AutomatWriter& program) const {
    program.begin_program(kind.id, {0, 1, 2, 3}, AutFunctionMode::CamCoupling);
    const bool direct = fb_.StartModeValue == CamStartMode::Direct;
    const std::int32_t start = start_value();
    const std::int32_t interval =
        master_.modulo.period != 0 && !has_par_id_master(fb_) ? master_.modulo.period : 1;
    program.global(AxisPar::AutomatMaster, engine_.master_on_slave());
    program.global(AxisPar::AutomatStartPosition, start);
    program.global(AxisPar::AutomatStartInterval, interval);
    program.global(AxisPar::AutomatStartState, static_cast<std::uint8_t>(direct ? 1 : 0));
    program.global(AxisPar::AutomatStartDistance, direct ? start : 0);
    program.event(0, 0, AxisPar::AutomatEventType, AutEventType::Start);
    program.event(0, 0, AxisPar::AutomatNextState, std::uint8_t{1});
    for (const CamState& state : cam_states) write_state(program, state);
    program.command(AxisPar::AutomatResetSignal, reset_all_signals);
    if (!fb_.Periodic) program.command(AxisPar::AutomatSetSignal, end_after_profile);
    leave_torque_mode(program.entries(), slave_, slave_.app->limits.maximum.positive_deceleration);
    program.command(AxisPar::AutomatCommand, AutCommand::Start);
  }

  void write_cam(AutomatWriter& program, unsigned state) const {
    program.state(state, AxisPar::AutomatCamIndex, fb_.CamIndex);
    program.state(state, AxisPar::AutomatMasterFactor, fb_.MasterFactor);
    program.state(state, AxisPar::AutomatSlaveFactor, fb_.SlaveFactor);
  }

  void write_state(AutomatWriter& program, const CamState& state) const {
    write_cam(program, state.number);
    unsigned slot = 0;
    for (const CamEvent& event : state.events) {
      program.event(state.number, slot, AxisPar::AutomatEventType, event.type);
      if (event.with_end) {
        program.event(state.number, slot, AxisPar::AutomatEventAttribute,
                      AutEventAttribute::WithEndOfState);
      }
      program.event(state.number, slot, AxisPar::AutomatNextState, event.next_state);
      ++slot;
    }
  }

  [[nodiscard]] CouplingProgram program_options(bool online) const {
    return {.max_master_speed = has_par_id_master(fb_) ? 0.5f : 0.0f,
            .online = online,
            .ends_shift = !online};
  }

  Step program() {
    if (const auto obstacle = engine_.check_then_edge(coupling.program_checks, inputs_.restarted)) {
      return *obstacle;
    }
    if (const auto obstacle = still_announced()) return *obstacle;
    const auto fill = [&](AutomatWriter& program) { write_program(program); };
    if (const auto obstacle = engine_.send_program(program_options(false), fill)) return *obstacle;
    return next_call(State::AwaitProgram);
  }

  void write_change(AutomatWriter& change) const {
    // The factors before the cam index, as the drive takes them over together at the next end.
    const auto write = [&](unsigned state) {
      change.state(state, AxisPar::AutomatMasterFactor, fb_.MasterFactor);
      change.state(state, AxisPar::AutomatSlaveFactor, fb_.SlaveFactor);
      change.state(state, AxisPar::AutomatCamIndex, fb_.CamIndex);
    };
    if (fb_.Periodic) {
      write(1);
      change.command(AxisPar::AutomatSetSignal, periodic_change_set);
      change.command(AxisPar::AutomatResetSignal, periodic_change_reset);
    } else {
      write(2);
      write(3);
      change.command(AxisPar::AutomatSetSignal, once_change_set);
      change.command(AxisPar::AutomatResetSignal, once_change_reset);
    }
  }

  Step online_change() {
    if (const auto obstacle = engine_.check_then_edge(coupling.program_checks, inputs_.restarted)) {
      return *obstacle;
    }
    if (const auto obstacle = engine_.renew_once()) return *obstacle;
    const auto fill = [&](AutomatWriter& change) { write_change(change); };
    // The change always holds its signals, so it always goes out.
    if (const auto obstacle = engine_.send_change(program_options(true), fill, stay())) {
      return *obstacle;
    }
    return next_call(State::AwaitProgram);
  }

  Step await_program() {
    if (const auto obstacle = engine_.check(coupling.read_checks)) return *obstacle;
    switch (engine_.await_program()) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return program_refused();
      case Transfer::Done: break;
    }
    if (slave_.state == McAxisState::ErrorStop) {
      slave_.parameters.commanded_velocity = 0;
      return fail(ErrorCode::InvalidInput);
    }
    if (engine_.owns_slave()) {
      slave_.update_error = false;
      fb_.OnlineChange = false;  // The change has been taken: the coupling runs under its command.
    }
    return go_to(State::WaitForCam);
  }

  Step program_refused() {
    slave_.parameters.commanded_velocity = 0;
    return fail(ErrorCode::InvalidInput);
  }

  /// The checks while coupled: an input that has changed halts the slave before the block fails;
  /// an error stop or another block's command ends the block at once. Until the cam runs an error
  /// stop comes first; from then on another block's command, whatever state it has left the slave
  /// in, aborts the block before an error stop can end it.
  [[nodiscard]] Obstacle watch(bool cam_runs = true) {
    if (const auto checked = check_coupling()) return checked;
    if (cam_runs) return engine_.watch_owner();
    if (slave_.state == McAxisState::ErrorStop) return engine_.end_in_error_stop();
    return engine_.check_owner();
  }

  /// The first half of `watch`: its checks.
  [[nodiscard]] Obstacle check_coupling() {
    const Obstacle checked = engine_.check(coupling.watch_checks);
    if (checked && checked->is_failure()) return stop_for(checked->error);
    return checked;
  }

  Step stop_for(ErrorCode error) {
    if (slave_.state == McAxisState::ErrorStop) return engine_.end_in_error_stop();
    fb_.PendingError = error;
    fb_.Coupling.halt = {};
    return go_to(State::Halting);
  }

  [[nodiscard]] std::uint8_t actual_state() const {
    return cyclic_value<std::uint8_t>(*slave_.channel, fb_.StatePosition);
  }

  [[nodiscard]] bool runs_a_cam() const {
    const std::uint8_t state = actual_state();
    return state >= 1 && state <= 3;
  }

  Step wait_for_cam() {
    if (const auto obstacle = watch(/*cam_runs=*/false)) return *obstacle;
    if (!engine_.status_is_fresh() || !runs_a_cam()) return stay();
    fb_.LastMasterOffset = cyclic_value<std::int32_t>(*slave_.channel, fb_.OffsetPosition);
    return go_to(State::WaitForSync);
  }

  /// Pulses `EndOfProfile` when the automat's master offset has moved on since it was last seen.
  void detect_end_of_profile() {
    const std::int32_t offset = cyclic_value<std::int32_t>(*slave_.channel, fb_.OffsetPosition);
    if (offset == fb_.LastMasterOffset || fb_.AbortedLatch || fb_.InternalErrorID != ErrorCode{}) {
      return;
    }
    if (slave_.state != McAxisState::CamCoupled || slave_.owner.number != engine_.command()) return;
    fb_.EndOfProfile = true;
    fb_.LastMasterOffset = offset;
    (void)unlockCamInSync(fb_.SyncMark);
  }

  [[nodiscard]] bool is_in_sync() const {
    if (runs_a_cam()) {
      return cyclic_value<std::uint16_t>(*slave_.channel, fb_.CamIndexPosition) == fb_.CamIndex;
    }
    return !fb_.Periodic && actual_state() == automat_end;
  }

  Step wait_for_sync() {
    if (const auto obstacle = watch()) return *obstacle;
    detect_end_of_profile();
    if (is_in_sync() && lockCamInSync(fb_.SyncMark)) {
      fb_.InSync = true;
      return go_to(State::InSync);
    }
    return stay();
  }

  Step in_sync() {
    if (fb_.Periodic) return go_to(State::Periodic);
    if (const auto obstacle = watch()) return *obstacle;
    detect_end_of_profile();
    if (actual_state() == automat_end && !slave_.is_moving()) return profile_ended();
    if (inputs_.restarted) return restart();
    fb_.InSync = fb_.Execute;
    return stay();
  }

  Step profile_ended() {
    const McObjLock lock{slave_};
    if (!lock) return retry();
    release_axis(slave_);
    if (slave_.state == McAxisState::CamCoupled) slave_.set_state(McAxisState::StandStill);
    slave_.parameters.commanded_velocity = 0;
    (void)unlockCamInSync(fb_.SyncMark);
    return done();
  }

  Step periodic() {
    if (const auto obstacle = check_coupling()) return *obstacle;
    detect_end_of_profile();
    // A new edge starts anew before the owner is looked at, also on a slave that another command
    // has just taken; the start then changes the running coupling or claims the slave again.
    if (engine_.restarts(inputs_.restarted)) return restart();
    if (const auto obstacle = engine_.watch_owner()) return *obstacle;
    fb_.InSync = fb_.Execute;
    return stay();
  }

  Instance& fb_;
  McObj& slave_;
  McObj& master_;
  CouplingInputs inputs_;
  Coupling engine_;
};

/// The inputs in drive units, or why they are refused.
ErrorCode take_inputs(Instance& fb, const McObj& master, const McObj& slave, bool par_id_master) {
  const McModulo& master_units = par_id_master ? par_id_units : master.modulo;
  const float least_scaling = par_id_master ? 1.0f : master.modulo.reciprocal;
  if (!(fb.MasterScaling >= least_scaling)) return ErrorCode::InvalidInput;
  const auto master_offset = to_drive_position(master_units, fb.MasterOffset);
  const auto slave_offset = to_drive_position(slave.modulo, fb.SlaveOffset);
  const auto master_factor = to_drive_position(par_id_units, fb.MasterScaling, Rounding::PlusHalf);
  const auto slave_factor = to_drive_position(par_id_units, fb.SlaveScaling);
  if (!master_offset || !slave_offset || !master_factor || !slave_factor) {
    return ErrorCode::InvalidInput;
  }
  fb.MasterOffsetValue = *master_offset;
  fb.SlaveOffsetValue = *slave_offset;
  fb.MasterFactor = *master_factor;
  fb.SlaveFactor = *slave_factor;
  return ErrorCode::None;
}

void take_profile(Instance& fb, const McObj& slave) {
  const bool linear = fb.CamTableID >= cam_table_id::linear_once;
  fb.CamIndex = linear ? to_underlying(AutProfile::Linear) : fb.CamTableID;
  fb.Periodic = linear ? fb.CamTableID == cam_table_id::linear_periodic
                       : slave.channel->cams.at(fb.CamTableID).periodic;
}

/// Whether a running coupling of this type can take the new inputs online.
ErrorCode may_change_online(const Instance& fb, const McObj& slave, const McObj& master) {
  if (slave.state != McAxisState::CamCoupled) return ErrorCode::None;
  const bool same = slave.owner.fb == FbId::CamIn && slave.coupling_master.axis == &master &&
                    slave.is_moving() && fb.StoredMasterParID == fb.MasterParID;
  return same ? ErrorCode::None : ErrorCode::MovementNotAllowed;
}

Step start(Instance& fb, McObj& slave) {
  if (const auto obstacle = accept_master(fb)) return *obstacle;
  const bool par_id_master = fb.MasterParID != ParId::None;
  McObj& master = *stored_master(fb);
  if (const ErrorCode error = take_inputs(fb, master, slave, par_id_master);
      error != ErrorCode::None) {
    return fail(error);
  }
  if (!axesLinkable(master, slave)) return fail(ErrorCode::AxisInvalid);
  if (!is_cam_table_id(fb.CamTableID)) return fail(ErrorCode::CamTableIdInvalid);
  if (!is_one_of(fb.StartMode, CamStartMode::Absolute, CamStartMode::Relative,
                 CamStartMode::Direct)) {
    return fail(ErrorCode::InvalidInput);
  }
  const ErrorCode online = may_change_online(fb, slave, master);
  if (online != ErrorCode::None) return fail(online);
  const bool change = slave.state == McAxisState::CamCoupled;
  take_profile(fb, slave);
  fb.StartModeValue = fb.StartMode;
  fb.StoredMasterParID = fb.MasterParID;
  fb.MasterStartValue = 0;
  fb.MasterValueType = {};
  fb.PendingError = {};
  if (change) {
    fb.ChangedCommand = running_command(fb);
    fb.OnlineChange = true;
    return go_to(State::OnlineChange);
  }
  fb.OnlineChange = false;
  (void)unlockCamInSync(fb.SyncMark);
  fb.Coupling = {};
  return go_to(State::Claim);
}

Step pass(Instance& fb, McObj& slave) {
  if (fb.State == 0) return note_update_error(fb, slave, State::Idle, start(fb, slave));
  return run_with_stored_master<CamIn>(fb, slave);
}

}  // namespace
}  // namespace kvx10::mc

void MC_CamIn(MC_CamIn_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->InSync = false;
  fb->EndOfProfile = false;
  (void)run_block(*fb, kind, pass);
}
