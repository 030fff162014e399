// MC_QX_GearIn: couples the slave for as long as `Execute` holds, and releases it when it falls.
//
//   Idle ─▶ Inputs ─▶ Transfer ─▶ Read ─▶ Program ─▶ AwaitList ─▶ Coupled ─(Update)─▶ Inputs ─▶
//   Change
//                                                       ▲            │                            │
//                                                       └────────────┼────────────────────────────┘
//                                                  (Execute falls)   ▼
//                      Halting, or Decouple ─▶ AwaitDecouple ─▶ AwaitStandstill ─▶ Idle
//
// Once the program may run on the drive, an error is held back until the slave has been released.

#include <kvx10/mc/gear.hpp>

#include "coupling/gear_inputs.hpp"
#include "coupling/gear_program.hpp"
#include "frame/automat/coupling.hpp"
#include "frame/automat/units.hpp"
#include "frame/block.hpp"
#include "frame/cyclic/slots.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t {
  Idle = 0,
  Transfer = 2,
  Read = 6,
  Program = 10,
  Change = 11,
  AwaitList = 12,
  Coupled = 14,
  Inputs = 15,
  Decouple = 16,
  AwaitDecouple = 17,
  AwaitStandstill = 18,
  Aborted = 19,
  Halting = 20,
  ReleaseLock = 21,
  Failed = 255,
};

constexpr McAxisState claimable[] = {
    McAxisState::StandStill,       McAxisState::DiscreteMotion,
    McAxisState::Halting,          McAxisState::DiscreteEventMove,
    McAxisState::ContinuousMotion, McAxisState::ContinuousEventMove,
    McAxisState::TorqueControl,    McAxisState::CyclicSynchronized};

constexpr CouplingKind coupling{.fb = FbId::QxGearIn,
                                .claimable = claimable,
                                .refused_claim = ErrorCode::NotInThisState,
                                .pending = McAxisState::Geared,
                                .program_checks = coupling_start_checks,
                                .gives_back_refused = true};

constexpr CouplingBlockKind<> kind{.id = FbId::QxGearIn, .aborted = State::Aborted};

constexpr float longest_jolt_time = 10;  ///< [s]
constexpr std::uint8_t all_options = 7;
/// The automat's state after its end.
constexpr std::uint8_t automat_ended = 255;

[[nodiscard]] bool has(std::uint8_t options, QxGearOption option) {
  return (options & to_underlying(option)) != 0;
}

class QxGearInPass {
 public:
  QxGearInPass(MC_QX_GearIn_typ& fb, McObj& slave, McObj& master)
      : fb_{fb},
        slave_{slave},
        master_{master},
        inputs_{coupling_inputs(fb)},
        engine_{coupling, fb.Coupling, coupling_keys(fb), master, slave, inputs_} {}

  Step run() {
    const State state{fb_.State};
    if (state == State::Idle) return start();
    if (const auto obstacle = checked(state)) return *obstacle;
    switch (state) {
      case State::Inputs: return take_inputs();
      case State::Transfer: return unless_released(engine_.transfer_master(), State::Read);
      case State::Read: return read();
      case State::Program: return program();
      case State::Change: return change();
      case State::AwaitList: return await_list();
      case State::Coupled: return coupled();
      case State::Decouple: return decouple();
      case State::AwaitDecouple: return await_decouple();
      case State::AwaitStandstill: return await_standstill();
      case State::Halting: return halting();
      case State::ReleaseLock: return engine_.release_lock().value_or(fail(fb_.PendingError));
      default: return idle();
    }
  }

 private:
  [[nodiscard]] const McObj* master_axis() const {
    return fb_.StoredMasterParID == ParId::None ? &master_ : nullptr;
  }

  [[nodiscard]] static bool releases(State state) {
    return is_one_of(state, State::Decouple, State::AwaitDecouple, State::AwaitStandstill,
                     State::Halting, State::ReleaseLock);
  }

  /// The checks of every state: once the program may run, a failure is held back and the slave
  /// released first; while it is released, a failure is only noted.
  Obstacle checked(State state) {
    Checks checks = coupling_start_checks;
    if (state == State::Coupled) checks = checks | Check::StillSending;
    const Obstacle obstacle = engine_.check(checks);
    if (!obstacle || !obstacle->is_failure()) return obstacle;
    const bool may_run = fb_.ActiveLatch || state == State::AwaitList || state == State::Change;
    if (!may_run && !releases(state)) return obstacle;
    if (fb_.PendingError == ErrorCode::None) fb_.PendingError = obstacle->error;
    if (releases(state) || state == State::AwaitList) return {};
    return release();
  }

  Step start() {
    fb_.InGearLatch = fb_.UpdateDoneLatch = fb_.RatioChanged = false;
    fb_.PendingError = ErrorCode::None;
    fb_.StoredMasterParID = fb_.MasterParID;
    return engine_.claim().value_or(go_to(State::Inputs));
  }

  Step take_inputs() {
    const ErrorCode error = convert_inputs();
    if (error != ErrorCode::None) {
      if (!fb_.ActiveLatch) return fail(error);
      fb_.PendingError = error;
      return release();
    }
    if (fb_.ActiveLatch) return go_to(State::Change);
    fb_.LastUpdate = fb_.Update;
    return go_to(State::Transfer);
  }

  ErrorCode convert_inputs() {
    if (fb_.RatioDenominator < 1 || fb_.Options > all_options) return ErrorCode::InvalidInput;
    if (!(fb_.JoltTime >= 0 && fb_.JoltTime <= longest_jolt_time)) return ErrorCode::InvalidInput;
    const GearInputs inputs{.master = master_axis(),
                            .numerator = fb_.RatioNumerator,
                            .denominator = fb_.RatioDenominator,
                            .acceleration = fb_.Acceleration,
                            .deceleration = fb_.Deceleration,
                            .master_max_velocity = fb_.MasterMaxVelocity,
                            .scales_with_max_velocity = true,
                            // A master that runs backwards would end the compensation at once,
                            // with a step in speed: it is refused at the start, as by
                            // `MC_GearIn`. An update leaves the coupling running.
                            .checks_direction = !fb_.ActiveLatch,
                            .unset_takes_own_limits = true};
    GearValues values{fb_.MasterFactor, fb_.SlaveFactor, fb_.AccelerationValue,
                      fb_.DecelerationValue, fb_.MaxMasterSpeedValue};
    if (const auto obstacle = take_gear_inputs(master_, slave_, inputs, values)) {
      return obstacle->error;
    }
    fb_.JoltTimeValue = fb_.JoltTime > 0 ? fb_.JoltTime : slave_.app->limits.jolt_time;
    fb_.OptionsValue = fb_.Options;
    return ErrorCode::None;
  }

  /// Before the program runs, a fallen `Execute` ends the block, and gives back what it set up.
  Step unless_released(const Obstacle& obstacle, State next) {
    if (!fb_.Execute) return idle();
    return obstacle.value_or(go_to(next));
  }

  Step read() {
    const CycReadEntry state{slave_.par_id(AxisPar::AutomatActualState), 1, &fb_.StatePosition};
    return unless_released(engine_.read_status({state}), State::Program);
  }

  Step program() {
    if (!fb_.Execute) return idle();
    GearStart start = gear_start(master_axis(), slave_);
    const bool master_stands = master_axis() != nullptr && !is_moving(*master_axis());
    const bool at_once = has(fb_.OptionsValue, QxGearOption::RatioAtStart) || master_stands;
    start.signal = at_once ? GearSignal::Ratio : GearSignal::None;
    const auto fill = [&](AutomatWriter& writer) {
      write_gear_program(writer, slave_, gear(), start, /*decoupling=*/true);
    };
    return engine_.send_program(gear_list(master_axis(), fb_.MaxMasterSpeedValue), fill)
        .value_or(next_call(State::AwaitList));
  }

  /// The changed values under the lock. An update of the ratio is signalled even when the scaled
  /// factors stay as they were, since it compares the inputs with those factors.
  Step change() {
    const auto fill = [&](AutomatWriter& writer) {
      (void)write_gear_change(writer, gear(), /*decoupling=*/true);
      if (fb_.RatioChanged) write_gear_signal(writer, update_signal());
    };
    const CouplingProgram program =
        gear_list(master_axis(), fb_.MaxMasterSpeedValue, /*online=*/true);
    if (const auto obstacle = engine_.send_change(program, fill, go_to(State::Coupled))) {
      if (obstacle->state.value == to_underlying(State::Coupled)) fb_.UpdateDoneLatch = true;
      return *obstacle;
    }
    fb_.RatioChanged = false;
    return next_call(State::AwaitList);
  }

  /// Straight into the new ratio with the option or a standing master, else through the
  /// compensation.
  [[nodiscard]] GearSignal update_signal() const {
    const bool master_stands = master_axis() != nullptr && !is_moving(*master_axis());
    const bool at_once = has(fb_.OptionsValue, QxGearOption::RatioAtUpdate) || master_stands;
    return at_once ? GearSignal::Ratio : GearSignal::Compensate;
  }

  Step await_list() {
    switch (engine_.await_program()) {
      case Transfer::Running: return stay();
      case Transfer::Done:
        fb_.UpdateDoneLatch |= fb_.LastUpdate;
        fb_.ActiveLatch = true;
        if (fb_.PendingError != ErrorCode::None) return release();
        return go_to(State::Coupled);
      case Transfer::Cancelled: return taken_over();
      default: return list_failed();
    }
  }

  /// The engine has given back a slave that stands. One that moves runs what the NC manager has
  /// restored, which may be this coupling's former program: it is released.
  Step list_failed() {
    if (!slave_.is_moving()) {
      if (fb_.PendingError == ErrorCode::None) {
        fb_.PendingError = ErrorCode::SynchronizedMovementNotPossible;
      }
      return go_to(State::ReleaseLock);
    }
    if (fb_.PendingError == ErrorCode::None) fb_.PendingError = ErrorCode::InvalidInput;
    return release();
  }

  Step coupled() {
    const bool fresh = engine_.status_is_fresh();
    if (!fb_.Execute) {
      fb_.InGearLatch = false;
      return release();
    }
    if (const auto obstacle = engine_.watch_owner()) return *obstacle;
    if (fresh && actual_state() == automat_ratio_state) fb_.InGearLatch = true;
    if (!fb_.Update) {
      fb_.LastUpdate = false;
      fb_.UpdateDoneLatch = false;
      return stay();
    }
    if (fb_.LastUpdate) return stay();
    fb_.LastUpdate = true;
    // The scaled factors, which differ from the inputs whenever the scaling multiplied them.
    if (fb_.RatioDenominator != fb_.MasterFactor || fb_.RatioNumerator != fb_.SlaveFactor) {
      fb_.RatioChanged = true;
      fb_.InGearLatch = false;
    }
    return go_to(State::Inputs);
  }

  Step release() {
    fb_.InGearLatch = false;
    if (has(fb_.OptionsValue, QxGearOption::DecoupleByAutomat)) return go_to(State::Decouple);
    fb_.Halt = {};
    return go_to(State::Halting);
  }

  /// The halt with the deceleration; a refused halt still waits for the slave.
  Step halting() {
    const HaltRequest request{.fb = coupling.fb,
                              .slave = slave_,
                              .list_key = fb_.ListKey,
                              .command = engine_.command(),
                              .deceleration = fb_.DecelerationValue,
                              .lock_left_set = &fb_.Coupling.lock_left_set,
                              .refusal_fails = false};
    if (const auto obstacle = StopCoupling(request, fb_.Halt)) return *obstacle;
    if (fb_.Halt.list == Transfer::Failed && fb_.PendingError == ErrorCode::None) {
      fb_.PendingError = ErrorCode::DriveError;
    }
    fb_.ActiveLatch = false;
    return go_to(State::AwaitStandstill);
  }

  /// Signal 3: the automat's decoupling state brings the slave to rest and ends.
  Step decouple() {
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    AutomatWriter writer{slave_, list};
    writer.command(AxisPar::AutomatSetSignal, GearSignal::Decouple);
    return list.send(coupling.fb) ? next_call(State::AwaitDecouple) : retry();
  }

  Step await_decouple() {
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      case Transfer::Done: fb_.ActiveLatch = false; return go_to(State::AwaitStandstill);
      case Transfer::Cancelled: return taken_over();
      default:
        // The automat couples on: the slave is halted before the block reports.
        if (fb_.PendingError == ErrorCode::None) fb_.PendingError = ErrorCode::DriveError;
        fb_.Halt = {};
        return go_to(State::Halting);
    }
  }

  /// Until the slave stands, or with the automat's decoupling until the automat has ended; then
  /// the block gives the slave back.
  Step await_standstill() {
    const McObjLock lock{slave_};
    if (!lock) return retry();
    if (!engine_.owns_slave()) return taken_over();
    const bool automat_ended_it = has(fb_.OptionsValue, QxGearOption::DecoupleByAutomat) &&
                                  engine_.status_is_fresh() && actual_state() == automat_ended;
    if (slave_.is_moving() && !automat_ended_it) {
      if (slave_.state != McAxisState::ErrorStop) return stay();
      release_axis(slave_);
      return fail(ErrorCode::SynchronizedMovementNotPossible);
    }
    release_at_rest(slave_, coupling.pending);
    return fb_.PendingError != ErrorCode::None ? fail(fb_.PendingError) : idle();
  }

  /// Another command has taken the slave while the block released it.
  [[nodiscard]] Step taken_over() const {
    return fb_.PendingError != ErrorCode::None ? fail(fb_.PendingError) : aborted();
  }

  [[nodiscard]] std::uint8_t actual_state() const {
    return cyclic_value<std::uint8_t>(*slave_.channel, fb_.StatePosition);
  }

  [[nodiscard]] GearProgram gear() const {
    return {.fb = coupling.fb,
            .master = engine_.master_on_slave(),
            .max_master_speed = max_master_speed_entry(master_axis(), fb_.MaxMasterSpeedValue),
            .factors = {fb_.MasterFactor, fb_.SlaveFactor},
            .acceleration = fb_.AccelerationValue,
            .jolt_time = fb_.JoltTimeValue,
            .deceleration = fb_.DecelerationValue};
  }

  MC_QX_GearIn_typ& fb_;
  McObj& slave_;
  McObj& master_;
  CouplingInputs inputs_;
  Coupling engine_;
};

Step pass(MC_QX_GearIn_typ& fb, McObj& slave) {
  if (is_in(fb, State::Idle)) {
    if (fb.Master == AxisRef{} && fb.MasterParID == ParId::None) {
      return fail(ErrorCode::AxisInvalid);
    }
    if (const auto obstacle =
            accept_gear_master(fb.Master, fb.Slave, fb.MasterParID, fb.StoredMaster)) {
      return *obstacle;
    }
  }
  return run_with_stored_master<QxGearInPass>(fb, slave);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_GearIn(MC_QX_GearIn_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  (void)run_block(*fb, kind, pass);
  const bool shows = !fb->Error && !fb->CommandAborted;
  fb->InGear = shows && fb->InGearLatch;
  fb->UpdateDone = shows && fb->UpdateDoneLatch && fb->Active;
}
