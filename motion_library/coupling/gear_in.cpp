// MC_GearIn: programs the slave's automat with the gear program, starts it and watches it.
//
//   Idle ─▶ Claim ─▶ Transfer ─▶ Read ─▶ Program ─▶ AwaitList ─▶ Compensating ─▶ InGear
//     │                                    Change ─┘     │              │            │
//     └─(own coupling runs)────────────────▶ Change      └─(check error)┴────────────┴─▶ Stopping
//
// A new edge on the running coupling goes through `Idle` into `Change`; another instance that
// changes the coupling first claims, transfers and reads as a new one would, to find its channel
// and slot in place.

#include <kvx10/mc/gear.hpp>

#include "coupling/gear_inputs.hpp"
#include "coupling/gear_program.hpp"
#include "frame/automat/coupling.hpp"
#include "frame/block.hpp"
#include "frame/cyclic/slots.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t {
  Idle = 0,
  Claim = 1,
  Transfer = 2,
  Read = 6,
  Program = 12,
  Change = 18,
  AwaitList = 19,
  Compensating = 20,
  ReleaseLock = 21,
  InGear = 100,
  Aborted = 120,
  Stopping = 200,
  Failed = 255,
};

constexpr McAxisState claimable[] = {
    McAxisState::StandStill,        McAxisState::DiscreteMotion,   McAxisState::Halting,
    McAxisState::DiscreteEventMove, McAxisState::ContinuousMotion, McAxisState::ContinuousEventMove,
    McAxisState::TorqueControl,     McAxisState::Geared,           McAxisState::CyclicSynchronized};

constexpr CouplingKind coupling{.fb = FbId::GearIn,
                                .claimable = claimable,
                                .pending = McAxisState::Geared,
                                .library_change = false,
                                .gives_back_refused = true};

constexpr CouplingBlockKind<> kind{.id = FbId::GearIn, .aborted = State::Aborted};

class GearInPass {
 public:
  GearInPass(MC_GearIn_typ& fb, McObj& slave, McObj& master)
      : fb_{fb},
        slave_{slave},
        master_{master},
        inputs_{coupling_inputs(fb, master, slave)},
        engine_{coupling, fb.Coupling, coupling_keys(fb), master, slave, inputs_} {}

  Step run() {
    switch (State{fb_.State}) {
      case State::Idle: return start();
      case State::Claim: return claim();
      case State::Transfer: return transfer();
      case State::Read: return read();
      case State::Program: return program();
      case State::Change: return change();
      case State::AwaitList: return await_list();
      case State::Compensating: return compensating();
      case State::ReleaseLock: return engine_.release_lock().value_or(fail(fb_.PendingError));
      case State::Stopping: return engine_.halt().value_or(fail(fb_.PendingError));
      default: return idle();
    }
  }

 private:
  /// The master axis, or null when the master is a ParID.
  [[nodiscard]] const McObj* master_axis() const {
    return fb_.StoredMasterParID == ParId::None ? &master_ : nullptr;
  }

  Step start() {
    fb_.InGearLatch = false;
    fb_.PendingError = ErrorCode::None;
    fb_.StoredMasterParID = fb_.MasterParID;
    const GearInputs inputs{.master = master_axis(),
                            .numerator = fb_.RatioNumerator,
                            .denominator = fb_.RatioDenominator,
                            .acceleration = fb_.Acceleration,
                            .deceleration = fb_.Deceleration,
                            .master_max_velocity = fb_.MasterMaxVelocity};
    if (const auto obstacle = take_gear_inputs(master_, slave_, inputs, values())) {
      return *obstacle;
    }
    if (slave_.state == McAxisState::Geared && slave_.owner.fb == FbId::GearIn) {
      return change_running();
    }
    if (slave_.state == McAxisState::Geared) return fail(ErrorCode::MovementNotAllowed);
    fb_.ChangesOtherCoupling = false;
    return go_to(State::Claim);
  }

  /// A new edge on the coupling of an `MC_GearIn`: the same master, and the slave moving.
  Step change_running() {
    const CouplingMaster& running = slave_.coupling_master;
    const bool same_master = running.axis == &master_ && running.given == fb_.MasterParID;
    if (!same_master || slave_.app->movement.state == MovementState::None) {
      return fail(ErrorCode::MovementNotAllowed);
    }
    if (engine_.owns_slave()) return engine_.renew().value_or(go_to(State::Change));
    fb_.ChangesOtherCoupling = true;
    return go_to(State::Claim);
  }

  Step claim() {
    if (is_new_edge(fb_)) return restart();
    return engine_.claim().value_or(go_to(State::Transfer));
  }

  Step transfer() {
    if (const auto obstacle = engine_.check_then_edge(coupling.transfer_checks, is_new_edge(fb_))) {
      return *obstacle;
    }
    return engine_.transfer_master().value_or(go_to(State::Read));
  }

  Step read() {
    if (const auto obstacle = engine_.check_then_edge(coupling.read_checks, is_new_edge(fb_))) {
      return *obstacle;
    }
    const CycReadEntry state{slave_.par_id(AxisPar::AutomatActualState), 1, &fb_.StatePosition};
    const State next = fb_.ChangesOtherCoupling ? State::Change : State::Program;
    return engine_.read_status({state}).value_or(go_to(next));
  }

  Step program() {
    if (const auto obstacle = engine_.check_then_edge(coupling.program_checks, is_new_edge(fb_))) {
      return *obstacle;
    }
    const GearStart start = gear_start(master_axis(), slave_);
    const auto fill = [&](AutomatWriter& writer) {
      write_gear_program(writer, slave_, gear(), start);
    };
    return engine_.send_program(gear_list(master_axis(), fb_.MaxMasterSpeedValue), fill)
        .value_or(next_call(State::AwaitList));
  }

  Step change() {
    // The coupling runs: a failed check stops it before the block reports. A new edge comes only
    // after the checks, so that a start with another slave or master does not leave the running
    // coupling to nobody.
    const Obstacle checked = engine_.check(coupling.program_checks | Check::StillSending);
    if (checked && checked->is_failure()) {
      note_check_error(fb_.PendingError, checked);
      return stop();
    }
    if (checked) return *checked;
    if (is_new_edge(fb_)) return restart();
    // A slave in ErrorStop or taken by another command says more than the master's direction.
    if (const auto obstacle = engine_.check_announced()) return *obstacle;
    if (const auto obstacle = fail_on(check_master_direction(master_axis()))) return *obstacle;
    const GearSignal signal = fb_.StoredMasterParID != ParId::None
                                  ? GearSignal::Compensate
                                  : change_signal(master_axis(), slave_);
    const auto fill = [&](AutomatWriter& writer) {
      if (write_gear_change(writer, gear())) write_gear_signal(writer, signal);
    };
    const CouplingProgram program =
        gear_list(master_axis(), fb_.MaxMasterSpeedValue, /*online=*/true);
    return engine_.send_change(program, fill, go_to(State::Compensating))
        .value_or(next_call(State::AwaitList));
  }

  Step await_list() {
    note_check_error(fb_.PendingError, engine_.check({Check::AxisUnchanged}));
    switch (engine_.await_program()) {
      case Transfer::Running: return stay();
      case Transfer::Done:
        if (fb_.PendingError != ErrorCode::None) return stop();
        if (slave_.state == McAxisState::ErrorStop) {
          return fail(ErrorCode::SynchronizedMovementNotPossible);
        }
        return go_to(State::Compensating);
      case Transfer::Cancelled:
        return fb_.PendingError != ErrorCode::None ? fail(fb_.PendingError) : aborted();
      default: return list_failed();
    }
  }

  /// The engine has given back a slave that stands; one that moves keeps what it did before the
  /// list, which the NC manager has restored.
  Step list_failed() {
    if (fb_.PendingError == ErrorCode::None) {
      fb_.PendingError =
          slave_.is_moving() ? ErrorCode::InvalidInput : ErrorCode::SynchronizedMovementNotPossible;
    }
    return go_to(State::ReleaseLock);
  }

  Step compensating() {
    if (const auto obstacle = watch()) return *obstacle;
    if (!engine_.status_is_fresh() || actual_state() != automat_ratio_state) return stay();
    fb_.InGearLatch = true;
    return go_to(State::InGear);
  }

  /// A check that fails while the coupling runs stops it first. Until the ratio is reached an
  /// error stop comes before another command's abort.
  Obstacle watch() {
    return watch_gear(fb_, engine_, slave_, coupling.watch_checks, go_to(State::Stopping),
                      /*abort_first=*/false);
  }

  Step stop() {
    fb_.Coupling.halt = {};
    return go_to(State::Stopping);
  }

  [[nodiscard]] std::uint8_t actual_state() const {
    return cyclic_value<std::uint8_t>(*slave_.channel, fb_.StatePosition);
  }

  [[nodiscard]] GearValues values() {
    return {fb_.MasterFactor, fb_.SlaveFactor, fb_.AccelerationValue, fb_.DecelerationValue,
            fb_.MaxMasterSpeedValue};
  }

  [[nodiscard]] GearProgram gear() const {
    return {.fb = coupling.fb,
            .master = engine_.master_on_slave(),
            .max_master_speed = max_master_speed_entry(master_axis(), fb_.MaxMasterSpeedValue),
            .factors = {fb_.MasterFactor, fb_.SlaveFactor},
            .acceleration = fb_.AccelerationValue,
            .jolt_time = slave_.app->limits.jolt_time,
            .deceleration = fb_.DecelerationValue};
  }

  MC_GearIn_typ& fb_;
  McObj& slave_;
  McObj& master_;
  CouplingInputs inputs_;
  Coupling engine_;
};

/// `InGear`, in which a coupling spends its life: the call builds the engine for the watch alone,
/// which it inlines, and not the pass of the states that send and stop.
Step in_gear(MC_GearIn_typ& fb, McObj& slave) {
  McObj* master = stored_master(fb);
  if (master == nullptr) return fail(ErrorCode::AxisInvalid);
  const CouplingInputs inputs = coupling_inputs(fb, *master, slave);
  Coupling engine{coupling, fb.Coupling, coupling_keys(fb), *master, slave, inputs};
  if (const auto obstacle = check_gear(fb, engine, coupling.watch_checks, go_to(State::Stopping))) {
    return *obstacle;
  }
  // A new edge starts anew before the owner is looked at, also on a slave that another command has
  // just taken; the start then changes the running coupling or claims the slave again.
  if (engine.restarts(is_new_edge(fb))) return restart();
  if (const auto obstacle = engine.watch_owner()) return *obstacle;
  // Without `Execute` the block goes on watching: a changed input still stops the coupling.
  fb.InGearLatch = fb.Execute;
  return stay();
}

/// What `in_gear` does when it answers `stay()`, and whether it does: the coupling passes its
/// checks, the slave is not in ErrorStop and is still the block's, and no new edge has come.
/// Nothing is written otherwise.
bool stays_in_gear(MC_GearIn_typ& fb, McObj& slave, McObj& master) {
  if (is_new_edge(fb)) return false;
  const CouplingInputs inputs = coupling_inputs(fb, master, slave);
  const Coupling engine{coupling, fb.Coupling, coupling_keys(fb), master, slave, inputs};
  // The owner's check fails in ErrorStop as well.
  if (engine.check_inline(coupling.watch_checks) || engine.check_owner()) return false;
  fb.InGearLatch = fb.Execute;
  return true;
}

/// The other states, apart, so that the call of a coupling in gear does not make room for them.
[[gnu::noinline]] Step run_pass(MC_GearIn_typ& fb, McObj& slave) {
  return gear_pass<GearInPass>(fb, slave, is_in(fb, State::Idle));
}

Step pass(MC_GearIn_typ& fb, McObj& slave) {
  return is_in(fb, State::InGear) ? in_gear(fb, slave) : run_pass(fb, slave);
}

[[gnu::noinline]] void call_in_full(MC_GearIn_typ& fb) { (void)run_block(fb, kind, pass); }

}  // namespace
}  // namespace kvx10::mc

void MC_GearIn(MC_GearIn_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  if (!keeps_watching(*fb, kind, State::InGear, stays_in_gear)) call_in_full(*fb);
  fb->InGear = fb->InGearLatch && is_in(*fb, State::InGear);
}
