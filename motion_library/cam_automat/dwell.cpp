/*
 * Runs a slave through a five-state automat on its drive, with the program's content taken from
 * the tables and functions of a `DwellKind`. A call of `run_dwell` either checks and converts the
 * inputs in `start` or takes a `Dwell` one step further: claim the slave, hand over the master,
 * set up the cyclic reads, send the network, then the program. `Running` is the hub from which
 * requests and updates are sent and to which they return, while a disable or a failing check leads
 * through `Halting`. What must last between calls lives in the instance, and the outputs are
 * derived last, from the cyclic reads.
 */
#include "cam_automat/dwell.hpp"

#include <algorithm>
#include <cmath>

#include "cam_automat/automat_master.hpp"
#include "frame/automat/units.hpp"
#include "frame/block.hpp"
#include "frame/block/ownership.hpp"
#include "frame/cyclic/slots.hpp"

namespace kvx10::mc {
namespace {

// The numbers are what the instance's `State` holds and do not all follow the order of the run.
// `Aborted` has no case in `run`; `run_dwell` names it to the block frame as the end state.
enum class State : std::uint8_t {
  Idle = 0,
  Claim = 1,
  Transfer = 2,
  ReadStatus = 6,
  Network = 9,
  AwaitNetwork = 10,
  Program = 11,
  Running = 12,
  Signals = 13,
  AwaitSignals = 14,
  Aborted = 15,
  AwaitList = 16,
  Change = 20,
  Halting = 211,
};

// The engine may claim a slave only from standstill.
constexpr McAxisState claimable[] = {McAxisState::StandStill};

/// The states of the program: the basis state, the first movement, the dwell, every further
/// movement and the stop.
constexpr std::uint8_t program_states = 5;
// Both kinds' tables must keep the dwell in state 2 and the repeated movement in state 3, since
// `next_of` picks between these two numbers.
constexpr std::uint8_t dwell_state = 2, movement_state = 3;

// The object holds references into the instance and the axes, so a value that a later step needs
// has to be stored in `fb_`, not added as a member here.
template <class Instance>
class Dwell {
 public:
  Dwell(Instance& fb, McObj& slave, McObj& master, const DwellKind<Instance>& kind,
        const CouplingKind& coupling)
      : fb_{fb},
        v_{fb.Values},
        kind_{kind},
        slave_{slave},
        master_{master},
        inputs_{coupling_inputs(fb)},
        engine_{coupling, fb.Coupling, coupling_keys(fb), master, slave, inputs_} {}

  // An engine step returns an obstacle while it has to wait or has failed, and nothing once it is
  // through; only then does `value_or` move the state on.
  Step run() {
    switch (State{fb_.State}) {
      case State::Claim: return engine_.claim().value_or(go_to(State::Transfer));
      case State::Transfer: return engine_.transfer_master().value_or(go_to(State::ReadStatus));
      case State::ReadStatus: return read_status();
      case State::Network: return build();
      case State::AwaitNetwork: return await_network();
      case State::Program: return program();
      case State::AwaitList: return await_list();
      case State::Running: return running();
      case State::Signals: return signals();
      case State::AwaitSignals: return await_signals();
      case State::Change: return change();
      case State::Halting: return halting();
      default: return idle();
    }
  }

 private:
  [[nodiscard]] std::span<const std::uint16_t> instances() const { return fb_.Instances; }
  // The parameter of the network's one Var instance. It can be formed only after `claim_network`
  // has filled `Instances`.
  [[nodiscard]] ParId var(DfbPar par) const {
    return network_par_id(kind_.network, fb_.Instances, DfbType::Var, 0, par);
  }

  // The checks.

  Step stop_with(ErrorCode error) {
    // The error is kept for `halting`, which reports it after the slave has stopped; `None` marks
    // an ordinary stop after a disable.
    fb_.PendingError = error;
    // The halt keeps its progress in the instance, so it has to begin anew here; a phase left over
    // from earlier would make `halting` skip the sending.
    fb_.Coupling.halt = {};
    fb_.ActiveLatch = false;
    return go_to(State::Halting);
  }

  /// Once the program may run: a failing check is reported after the slave has been stopped.
  [[nodiscard]] Obstacle watch_inputs() {
    // An obstacle that only asks to wait goes back unchanged. Just a failure turns into a stop,
    // because the slave may already be moving with the program.
    const Obstacle obstacle = engine_.check({Check::AxisUnchanged, Check::StillSending});
    if (obstacle && obstacle->is_failure()) return stop_with(obstacle->error);
    return obstacle;
  }

  /// While the program runs: another block's command aborts the block, whatever state it has left
  /// the slave in; else an error stop ends the block at once and gives the slave back.
  [[nodiscard]] Obstacle still_owned() const { return engine_.watch_owner(); }

  // The preparation of the drive.

  Step read_status() {
    const CycReadEntry state{slave_.par_id(AxisPar::AutomatActualState), 1, &fb_.StatePosition};
    Obstacle obstacle;
    if (kind_.cam_type_position != nullptr) {
      const CycReadEntry type{slave_.par_id(AxisPar::AutomatActualCamType), 1,
                              &(fb_.*kind_.cam_type_position)};
      obstacle = engine_.read_status({state, type});
    } else {
      obstacle = engine_.read_status({state});
    }
    if (obstacle) return *obstacle;
    // From here on the stored positions belong to this run, which is what `show_status` waits for
    // before it reads through them.
    fb_.ReadsValid = true;
    return go_to(State::Network);
  }

  // A ParID that was not given is replaced by a variable of the Var instance that neither request
  // uses, so that the network's input still has a source. Variables 0 and 1 carry the stop
  // requests, hence the offset of 2.
  [[nodiscard]] DwellSources sources() const {
    const ParId unset = var(DfbPar::VarInteger0 + 2);
    const auto or_unset = [unset](ParId given) { return given != ParId::None ? given : unset; };
    return {.master = engine_.master_on_slave(),
            .leave_distance = v_.LeaveDistance,
            .start = or_unset(fb_.StoredStartParID),
            .stop = or_unset(fb_.StoredStopParID)};
  }

  Step build() {
    if (const auto obstacle =
            engine_.check({Check::AxisUnchanged, Check::ControllerOn, Check::Homed})) {
      return *obstacle;
    }
    if (!fb_.Enable) return idle();
    if (const auto obstacle = engine_.check_announced()) return *obstacle;
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    // Has to come before the network is built: the claim stores the instance numbers from which
    // `instances` and `sources` form their ParIDs.
    if (const auto obstacle = claim_network(slave_, kind_.network, fb_.Instances)) {
      return *obstacle;
    }
    kind_.build_network(list, slave_, instances(), sources());
    // An empty list means that the drive already holds this network, so there is no transfer to
    // wait for.
    if (list.empty()) return go_to(State::Program);
    if (!list.send(kind_.fb, {.library = true})) return retry();
    return next_call(State::AwaitNetwork);
  }

  Step await_network() {
    if (const auto obstacle = engine_.check({Check::AxisUnchanged})) return *obstacle;
    const McObjLock lock{slave_};  // For the ownership and the state, which a refusal gives back.
    if (!lock) return retry();
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      // A cancelled list means that something else took over, which ends the block as aborted, not
      // with an error.
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return network_refused();
      case Transfer::Done: break;
    }
    return go_to(State::Program);
  }

  // Call it with the slave's lock held, as `await_network` does. The ownership goes back only if
  // it is still this block's. The state must leave `CamCoupled`, because `start` refuses a slave
  // in that state and no automat is running that would ever end it.
  Step network_refused() {
    if (slave_.owner.fb == kind_.fb) release_axis(slave_);
    if (slave_.state == McAxisState::CamCoupled) slave_.set_state(McAxisState::StandStill);
    return fail(ErrorCode::InvalidInput);
  }

  // The program.

  [[nodiscard]] bool par_id_master() const { return fb_.StoredMasterParID != ParId::None; }

  /// A master speed of 0.5 or less stands for the master's present speed, at least 0.5.
  [[nodiscard]] float max_master_speed() const {
    // With an input of 0 and a master running at 1200 the result is 1200; with the master at 0.2,
    // or with a master ParID, it is 0.5. The speed is read at the moment of the call, so an update
    // without a given speed takes the master's speed of that time.
    if (v_.MaxMasterSpeed > 0.5f) return v_.MaxMasterSpeed;
    const float speed = master_.app->monitor.speed;
    return !par_id_master() && speed > 0.5f ? speed : 0.5f;
  }

  [[nodiscard]] std::int32_t start_position() const {
    // A ParID as master has no period to search, so the offset is already the start position.
    if (par_id_master()) return v_.StartOffset;
    return next_start_position(master_, v_.StartOffset);
  }

  /// The master's period, or 1 for a master without one.
  [[nodiscard]] std::uint32_t start_interval() const {
    // The axis's period does not count when a ParID is the master, even though the axis is still
    // stored.
    const std::int32_t period = master_.modulo.period;
    return !par_id_master() && period > 0 ? static_cast<std::uint32_t>(period) : 1U;
  }

  // Resolves the placeholder with the values now in force. A dwell of 500 leads to state 2; a
  // dwell of 0 leads to state 3, which then follows itself. This is why slots with the placeholder
  // can be marked as updated: changing the dwell from 500 to 0 changes the path, not just a
  // factor.
  [[nodiscard]] std::uint8_t next_of(const DwellSlot& slot) const {
    if (slot.next_state != dwell_or_movement) return slot.next_state;
    return v_.Dwell > 0 ? dwell_state : movement_state;
  }

  // A row holds either a pointer to one of the converted values or, with a null pointer, a fixed
  // number.
  [[nodiscard]] std::int32_t value_of(const DwellParameter& parameter) const {
    return parameter.value != nullptr ? v_.*parameter.value : parameter.constant;
  }

  // An attribute or action that the row leaves empty gets no entry.
  void write_slot(AutomatWriter& writer, const DwellSlot& slot) const {
    const auto write = [&](AxisPar par, AutValue value) {
      (void)writer.event(slot.state, slot.slot, par, value);
    };
    write(AxisPar::AutomatEventType, slot.type);
    if (slot.attribute) write(AxisPar::AutomatEventAttribute, *slot.attribute);
    if (slot.action) write(AxisPar::AutomatEventAction, *slot.action);
    write(AxisPar::AutomatNextState, next_of(slot));
  }

  /// The states' entries, or with `update` those that an update changes.
  void write_states(AutomatWriter& writer, bool update) const {
    // Going state by state keeps a state's entries together, parameters before slots, whatever the
    // order of the tables. With `update` state 2, for instance, contributes just its master
    // factor.
    for (std::uint8_t state = 0; state < program_states; ++state) {
      for (const DwellParameter& parameter : kind_.parameters) {
        if (parameter.state != state || (update && !parameter.updated)) continue;
        (void)writer.state(state, parameter.par, value_of(parameter));
      }
      for (const DwellSlot& slot : kind_.slots) {
        if (slot.state != state) continue;
        if (!update) {
          write_slot(writer, slot);
        } else if (slot.updated) {
          (void)writer.event(state, slot.slot, AxisPar::AutomatNextState, next_of(slot));
        }
      }
    }
  }

  void write_program(AutomatWriter& program) const {
    program.begin_program(kind_.fb, {0, 1, 2, 3, 4}, AutFunctionMode::Coupling);
    program.global(AxisPar::AutomatMaster, engine_.master_on_slave());
    program.global(AxisPar::AutomatStartPosition, start_position());
    // The drive passes one start position a cycle at most: with an interval of 1 a master that
    // moves faster would leave the start behind, and the lead-in would take its lagging base as
    // origin.
    const std::uint32_t interval = start_interval();
    // A master with a period of 3600 gets that interval and aims at the start; one without a
    // period gets an interval of 1 and aims at the basis state.
    program.global(AxisPar::AutomatStartEventMode,
                   interval == 1 ? AutStartMode::AimAtBasisState : AutStartMode::AimAtStart);
    program.global(AxisPar::AutomatStartInterval, interval);
    program.global(AxisPar::AutomatMaxMasterSpeed, max_master_speed());
    for (const DwellEventSource& source : kind_.event_sources) {
      // The table names a Logic instance by its number within the network; the claimed instance's
      // real number is looked up here.
      program.global(source.source, network_par_id(kind_.network, fb_.Instances, DfbType::Logic,
                                                   source.logic, DfbPar::LogicResult));
    }
    write_states(program, false);
    // Last, so that the automat does not start before its states are written.
    program.command(AxisPar::AutomatCommand, AutCommand::Start);
  }

  Step program() {
    // Checked again because calls have passed since the network was built, and the axes may have
    // changed in between.
    if (const auto obstacle =
            engine_.check({Check::AxisUnchanged, Check::ControllerOn, Check::Homed})) {
      return *obstacle;
    }
    if (!fb_.Enable) return idle();
    const auto fill = [&](AutomatWriter& writer) { write_program(writer); };
    if (const auto obstacle =
            engine_.send_program({.max_master_speed = max_master_speed()}, fill)) {
      return *obstacle;
    }
    return next_call(State::AwaitList);
  }

  /// The program or an update.
  Step await_list() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    // Shared by the first program and by updates; `UpdateRunning` tells them apart further down,
    // since `start` clears it.
    switch (engine_.await_program()) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return stop_with(ErrorCode::InvalidInput);
      case Transfer::Done: break;
    }
    if (slave_.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
    // Taken over only when the drive has the list. Until then `write_change` can compare the dwell
    // that the drive runs with the new one in `v_`.
    fb_.DwellInForce = v_.Dwell;
    // A slave that is being stopped makes the block neither active nor updated, although the list
    // arrived.
    if (slave_.state == McAxisState::Stopping) return go_to(State::Running);
    fb_.ActiveLatch = true;
    if (fb_.UpdateRunning) fb_.ParametersUpdated = true;
    return go_to(State::Running);
  }

  // The program at work.

  Step running() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    // Tested before the ownership, so a disable goes through `halting`, which has its own checks
    // for a slave that was taken.
    if (!fb_.Enable) {
      fb_.ParametersUpdated = fb_.UpdateRunning = fb_.UpdatePending = false;
      return stop_with(ErrorCode::None);
    }
    if (const auto obstacle = still_owned()) return *obstacle;
    fb_.ActiveLatch = true;
    // `UpdateRunning` stays set until `Update` falls, so an input that is held TRUE updates once
    // and not in every call.
    if (fb_.Update && !fb_.UpdateRunning) {
      fb_.UpdateRunning = true;
      const ErrorCode error = prepare_update();
      // Values that do not convert stop the slave; the program does not run on with the old ones.
      if (error != ErrorCode::None) return stop_with(error);
      fb_.UpdatePending = true;
    }
    take_edges();
    // Also withdraws a change that has not been sent yet.
    if (!fb_.Update) fb_.UpdateRunning = fb_.ParametersUpdated = fb_.UpdatePending = false;
    // Both are served when they come together, the requests first.
    if (fb_.StartPending || fb_.StopPending) return go_to(State::Signals);
    if (fb_.UpdatePending) return go_to(State::Change);
    return stay();
  }

  /// A signal that rises while the program runs becomes a request for the network.
  void take_edges() {
    // The request is latched until `signals` has sent it, so a pulse seen here is not lost while
    // the list is busy. As the last values change nowhere else during the run, a signal that rises
    // in another state and stays TRUE is caught on the return to `Running`.
    fb_.StartPending |= fb_.StartSignal && !fb_.LastStartSignal;
    fb_.StopPending |= fb_.StopSignal && !fb_.LastStopSignal;
    fb_.LastStartSignal = fb_.StartSignal;
    fb_.LastStopSignal = fb_.StopSignal;
  }

  // Converts into a separate structure and replaces the values in force only if that succeeds, so
  // they are never a mixture of old and new. The units follow the master ParID stored at the
  // start, not the present input.
  ErrorCode prepare_update() {
    const McModulo& units = master_units(master_, fb_.StoredMasterParID);
    if (kind_.check_master_inputs != nullptr) {
      const ErrorCode error = kind_.check_master_inputs(fb_, units);
      if (error != ErrorCode::None) return error;
    }
    DwellValues values{};
    const ErrorCode error = kind_.convert(fb_, {units, slave_.modulo}, values);
    if (error == ErrorCode::None) v_ = values;
    return error;
  }

  Step signals() {
    if (slave_.state == McAxisState::ErrorStop) {
      return fail(ErrorCode::SynchronizedMovementNotPossible);
    }
    if (slave_.state != McAxisState::CamCoupled) return fail(ErrorCode::CouplingActive);
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    // The block only sets the requests; the network clears them itself once they are served.
    if (fb_.StartPending) list.add(var(DfbPar::VarShort0), std::int16_t{1});
    if (fb_.StopPending) list.add(var(DfbPar::VarInteger0), std::int32_t{1});
    if (!list.send(kind_.fb, {.library = true})) return retry();
    // Cleared only after the list has been sent, so that a retry still carries both requests.
    fb_.StartPending = fb_.StopPending = false;
    return next_call(State::AwaitSignals);
  }

  Step await_signals() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return stop_with(ErrorCode::InvalidInput);
      case Transfer::Done: break;
    }
    fb_.ActiveLatch = true;
    return go_to(State::Running);
  }

  /// An update: the new values, between an online-change lock and its release. Lock 2 holds
  /// them back to the end of a dwell or the start; that needs a dwell before and after, since
  /// without one no such switch point comes, and lock 1 takes them at the next state change.
  void write_change(AutomatWriter& change) const {
    // Marks where the lock begins, so that it can be taken back if no entry follows it.
    const std::size_t before = change.size();
    // Going from 500 to 800 there is a dwell on both sides and the switch point is used; from 500
    // to 0 or from 0 to 500 the next transition takes the values.
    const bool dwells = fb_.DwellInForce >= 1 && v_.Dwell >= 1;
    change.online_lock(dwells ? AutLock::UntilSwitchPoint : AutLock::UntilTransition);
    const std::size_t opened = change.size();
    (void)change.global(AxisPar::AutomatMaxMasterSpeed, max_master_speed());
    write_states(change, true);
    // Nothing was added after the lock, so the lock itself is removed; otherwise an unchanged
    // update would still send a list.
    if (change.size() == opened) {
      change.withdraw_to(before);
    } else {
      change.online_lock(AutLock::Open);
    }
    // Stands behind both the withdrawal, which would cut this entry off again, and the release, so
    // the automat's lock does not cover the network's values.
    if (kind_.update_network != nullptr) {
      kind_.update_network(change.entries(), slave_, instances(), v_);
    }
  }

  Step change() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    const auto fill = [&](AutomatWriter& change) { write_change(change); };
    // The engine returns the `done()` given here when the list stays empty. It serves as a marker
    // and is not passed on, or the block would end.
    const Obstacle obstacle =
        engine_.send_change({.max_master_speed = max_master_speed(), .online = true}, fill, done());
    if (!obstacle) {
      // `UpdateRunning` stays set, so that `await_list` reports the parameters as updated once the
      // list has arrived.
      fb_.UpdatePending = false;
      return next_call(State::AwaitList);
    }
    if (obstacle->kind == Step::Kind::Done) {  // Nothing to change.
      fb_.UpdatePending = false;
      if (slave_.state != McAxisState::Stopping) fb_.ParametersUpdated = true;
      return go_to(State::Running);
    }
    // After an error stop the failure is returned directly, without a halt; other failures stop
    // the slave first.
    const bool error_stop = obstacle->error == ErrorCode::SynchronizedMovementNotPossible;
    if (obstacle->is_failure() && !error_stop) return stop_with(obstacle->error);
    return *obstacle;
  }

  // The stop.

  Step halting() {
    fb_.ActiveLatch = false;
    ErrorCode& pending = fb_.PendingError;
    const auto end = [&] { return pending != ErrorCode::None ? fail(pending) : idle(); };
    // The slave has left the coupling before the halt was sent, so there is nothing to stop. The
    // phase matters: once the halt is under way, leaving `CamCoupled` is its expected effect and
    // must not cut the waiting short.
    if (slave_.state != McAxisState::CamCoupled && fb_.Coupling.halt.phase == HaltPhase::Send) {
      return end();
    }
    // Sent with the halt, because a request left at 1 would still be there when the next program
    // starts and would act at once.
    const HaltEntry requests_cleared[] = {{var(DfbPar::VarShort0), 0},
                                          {var(DfbPar::VarInteger0), 0}};
    if (const auto obstacle = engine_.halt(std::nullopt, requests_cleared, true, false)) {
      return *obstacle;
    }
    switch (fb_.Coupling.halt.list) {
      // An error that led here outranks the abort.
      case Transfer::Cancelled: return pending != ErrorCode::None ? fail(pending) : aborted();
      case Transfer::Failed:
        // The first error is kept; a failed halt is reported only if there was none before.
        if (pending == ErrorCode::None) pending = ErrorCode::DriveError;
        break;
      default: break;
    }
    const McObjLock lock{slave_};
    if (!lock) return retry();
    // A command that took the slave during the halt keeps its ownership.
    if (engine_.owns_slave()) release_axis(slave_);
    return end();
  }

  Instance& fb_;
  DwellValues& v_;
  const DwellKind<Instance>& kind_;
  McObj& slave_;
  McObj& master_;
  // Must stay declared before `engine_`, which is constructed from it: members are initialised in
  // the order of declaration.
  CouplingInputs inputs_;
  Coupling engine_;
};

// The values and the stored ParIDs are written only after the last check, so a refused start
// leaves those of the previous run as they were.
template <class Instance>
Step start(Instance& fb, McObj& slave, const DwellKind<Instance>& kind) {
  if (const auto obstacle = accept_master(fb)) return *obstacle;
  McObj* master = stored_master(fb);
  if (master == nullptr) return fail(ErrorCode::AxisInvalid);
  // Uses the input, because the stored ParID still belongs to the previous run at this point.
  const McModulo& units = master_units(*master, fb.MasterParID);
  if (kind.check_master_inputs != nullptr) {
    const ErrorCode error = kind.check_master_inputs(fb, units);
    if (error != ErrorCode::None) return fail(error);
  }
  if (!axesLinkable(*master, slave)) return fail(ErrorCode::AxisInvalid);
  DwellValues values{};
  const ErrorCode error = kind.convert(fb, {units, slave.modulo}, values);
  if (error != ErrorCode::None) return fail(error);
  if (slave.state == McAxisState::CamCoupled) return fail(ErrorCode::MovementNotAllowed);
  fb.StoredMasterParID = fb.MasterParID;
  fb.StoredStartParID = fb.StartParID;
  fb.StoredStopParID = fb.StopParID;
  fb.Values = values;
  fb.Coupling = {};
  fb.PendingError = {};
  // With 0 the first comparison of dwells cannot use a value from an earlier run; `await_list`
  // sets the real one.
  fb.DwellInForce = 0;
  fb.ReadsValid = fb.UpdateRunning = fb.UpdatePending = fb.ParametersUpdated = false;
  // A signal that is TRUE when the program runs counts as a rising edge.
  fb.LastStartSignal = fb.LastStopSignal = fb.StartPending = fb.StopPending = false;
  return go_to(State::Claim);
}

/// The outputs that follow the automat's state, from the cyclic reads of this cycle.
template <class Instance>
void show_status(Instance& fb, const DwellKind<Instance>& kind) {
  DwellStatus status{.active = fb.ActiveLatch && fb.ReadsValid && fb.State != 0};
  // The slave is looked up anew, since the block may have ended in this call. If it is not found
  // the outputs fall instead of following an old state.
  const McObj* slave = status.active ? the_library.find(fb.StoredSlave.get()) : nullptr;
  if (slave != nullptr) {
    status.state = cyclic_value<std::uint8_t>(*slave->channel, fb.StatePosition);
    if (kind.cam_type_position != nullptr) {
      // A cam type other than 0 counts as compensating. A kind without that reading leaves the
      // flag at its default.
      status.compensating =
          cyclic_value<std::uint8_t>(*slave->channel, fb.*kind.cam_type_position) != 0;
    }
  } else {
    status.active = false;
  }
  kind.show(fb, status);
}

}  // namespace

// Writes to `values` only when the four inputs have all converted; on false the structure is as it
// was.
bool convert_shared_values(float stop_master, float stop_slave, float dwell, float max_master_speed,
                           DwellUnits units, DwellValues& values) {
  const auto stop_master_value = to_drive_position(units.master, stop_master, Rounding::PlusHalf);
  const auto stop_slave_value = to_drive_position(units.slave, stop_slave);
  const auto dwell_value = to_drive_position(units.master, dwell, Rounding::PlusHalf);
  const auto speed = to_drive_rate(units.master, max_master_speed);
  if (!stop_master_value || !stop_slave_value || !dwell_value || !speed) return false;
  values.StopMaster = *stop_master_value;
  values.StopSlave = *stop_slave_value;
  values.Dwell = *dwell_value;
  // The dwell's master factor is kept at 1 or more: a dwell of 0 gives a factor of 1, while
  // `Dwell` itself stays 0 and makes `next_of` pass over the state.
  values.DwellFactor = std::max(*dwell_value, std::int32_t{1});
  values.MaxMasterSpeed = *speed;
  return true;
}

template <class Instance>
void run_dwell(Instance& fb, const DwellKind<Instance>& kind) {
  if (!is_awake(&fb)) return;
  const CouplingKind coupling{.fb = kind.fb, .claimable = claimable};
  const CouplingBlockKind<> block{
      .id = kind.fb, .finished = State::Aborted, .aborted = State::Aborted};
  (void)run_block(fb, block, [&](Instance& instance, McObj& slave) {
    // In state 0 there is no accepted master yet, and `Dwell` needs one, so the start is a
    // function of its own.
    if (instance.State == 0) return start(instance, slave, kind);
    return run_with_stored_master<Dwell<Instance>>(instance, slave, kind, coupling);
  });
  // `ParametersUpdated` is set inside the steps and would otherwise outlast the run it belongs to.
  if (fb.Error || fb.CommandAborted || !fb.Active) fb.ParametersUpdated = false;
  // Comes after the block has run, so the outputs already reflect a stop or an error of this call.
  show_status(fb, kind);
}

// The template is defined in this source file, so a further block built on it needs its own line
// here in order to link.
template void run_dwell(MC_QX_CamDwell_typ&, const DwellKind<MC_QX_CamDwell_typ>&);
template void run_dwell(MC_QX_AutoCamDwell_typ&, const DwellKind<MC_QX_AutoCamDwell_typ>&);

}  // namespace kvx10::mc
