// MC_GearInPos: couples the standing slave so that it reaches its sync position with the master's.
//
//   Idle ─▶ Claim ─▶ Transfer ─▶ Read ─▶ MasterPosition ─▶ Program ─▶ AwaitList ─▶ Compensating
//                                                                        │  │            │
//                                       (start already passed) Halting ◀─┘  │            ▼
//                                                                           └────────▶ InSync
// A check error while the program runs stops the coupling first (`Stopping`).

#include <kvx10/mc/gear.hpp>

#include "coupling/gear_inputs.hpp"
#include "coupling/gear_program.hpp"
#include "frame/automat/coupling.hpp"
#include "frame/automat/units.hpp"
#include "frame/block.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/network/master_value.hpp"

namespace kvx10::mc {
namespace {

// The number is kept in the block's `State` between calls, so it has to be read together with its
// block: 21 is `Compensating` here, while in `MC_GearIn` 21 is `ReleaseLock`. `Stopping` ends with
// the pending check error; `Halting` and `AwaitHalt` end with the unreachable sync position.
enum class State : std::uint8_t {
  Idle = 0,
  Claim = 1,
  Transfer = 2,
  Read = 6,
  MasterPosition = 9,
  Program = 12,
  AwaitList = 19,
  Compensating = 21,
  InSync = 100,
  Aborted = 120,
  Stopping = 200,
  Halting = 210,
  AwaitHalt = 211,
  Failed = 255,
};

// Unlike `MC_GearIn`, a slave that moves or is already geared is not in the list: the program
// covers a fixed slave distance up to the sync position.
constexpr McAxisState claimable[] = {McAxisState::StandStill};

// The check sets read below (`transfer_checks`, `read_checks`, `program_checks`, `watch_checks`)
// are not set here and so keep the defaults of `CouplingKind`.
constexpr CouplingKind coupling{.fb = FbId::GearInPos,
                                .claimable = claimable,
                                .pending = McAxisState::Geared,
                                .gives_back_refused = true};

constexpr CouplingBlockKind<> kind{.id = FbId::GearInPos, .aborted = State::Aborted};

/// Half of the position range: a position less far ahead counts as passed.
constexpr std::uint32_t passed_range = 0x3FFFFFFF;

/// The master at `position` is at or beyond `sync`, and beyond where the compensation would start.
bool has_passed(std::int32_t position, std::int32_t sync, std::int32_t distance) {
  // With `sync` 1000 and `distance` 200 the start is 800. At 900 the master is beyond the start,
  // but 900 - 1000 is negative, turns into a huge unsigned number and fails the range test: not
  // passed. At 1000 the difference is 0: passed. With `distance` 0 a master exactly at `sync` has
  // not passed yet, as the first test asks for more than 0.
  const bool beyond_start = wrapping_sub(position, wrapping_sub(sync, distance)) > 0;
  return beyond_start && static_cast<std::uint32_t>(wrapping_sub(position, sync)) <= passed_range;
}

/// The master at `position` is beyond `start`, by less than half the range.
bool is_beyond(std::int32_t position, std::int32_t start) {
  // A master exactly at the start is not beyond it: for a start of 800, position 800 gives false
  // and 900 gives true. The subtraction wraps, so the answer also holds where the position counter
  // overflows.
  const std::int32_t ahead = wrapping_sub(position, start);
  return ahead > 0 && static_cast<std::uint32_t>(ahead) <= passed_range;
}

/// `value` if the limit set stands in for an unset one; nothing when no set is chosen.
std::optional<float> with_limit(const McObj& slave, float value, bool unset,
                                float SpeedsAndRamps::*limit) {
  // A set value is returned as it is, even above the limit; the limit set is consulted for an
  // unset value alone.
  if (!unset) return value;
  switch (slave.parameters.limit_set) {
    case LimitSet::Maximum: return slave.app->limits.maximum.*limit;
    case LimitSet::Basis: return slave.app->basis.parameters.*limit;
    case LimitSet::None: return std::nullopt;
    default: return value;
  }
}

// The object holds references and what it derives from them, so whatever must outlast a call
// (`PendingError`, `MasterSnapshot`, `StartPassed`, the converted values) belongs in `fb_`.
class GearInPosPass {
 public:
  GearInPosPass(MC_GearInPos_typ& fb, McObj& slave, McObj& master)
      : fb_{fb},
        slave_{slave},
        master_{master},
        inputs_{coupling_inputs(fb)},
        engine_{coupling, fb.Coupling, coupling_keys(fb), master, slave, inputs_} {}

  Step run() {
    switch (State{fb_.State}) {
      case State::Idle: return start();
      case State::Claim: return claim();
      case State::Transfer: return transfer();
      case State::Read: return read();
      case State::MasterPosition: return master_position();
      case State::Program: return program();
      case State::AwaitList: return await_list();
      case State::Compensating: return compensating();
      case State::InSync: return in_sync();
      // The argument of `value_or` is evaluated even when the engine still has an answer of its
      // own, so `fail` and `go_to` may do no more than build a `Step` wherever they are used this
      // way.
      case State::Stopping: return engine_.halt().value_or(fail(fb_.PendingError));
      case State::Halting: return halting();
      case State::AwaitHalt: return await_halt();
      // `Aborted` and `Failed` end up here, as does a number that has no state.
      default: return idle();
    }
  }

 private:
  // It reads the stored ParID and not the input, so a changed `MasterParID` cannot switch the kind
  // of master in the middle of a coupling.
  [[nodiscard]] const McObj* master_axis() const {
    return fb_.StoredMasterParID == ParId::None ? &master_ : nullptr;
  }

  /// A new edge starts anew before the slave is claimed, so that a start that the new inputs
  /// refuse announces nothing on it.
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

  Step start() {
    fb_.StartSyncLatch = fb_.InSyncLatch = fb_.StartPassed = false;
    fb_.PendingError = ErrorCode::None;
    // This must come before the first `master_axis()` below, which decides by the stored value;
    // otherwise the previous start's master kind would be used.
    fb_.StoredMasterParID = fb_.MasterParID;
    fb_.SyncModeValue = fb_.SyncMode;
    fb_.MasterSnapshot = 0;
    const GearInputs inputs{.master = master_axis(),
                            .numerator = fb_.RatioNumerator,
                            .denominator = fb_.RatioDenominator,
                            .acceleration = fb_.Acceleration,
                            .deceleration = fb_.Acceleration,
                            .master_max_velocity = fb_.MasterMaxVelocity};
    GearValues values{fb_.MasterFactor, fb_.SlaveFactor, fb_.AccelerationValue,
                      fb_.DecelerationValue, fb_.MaxMasterSpeedValue};
    if (const auto obstacle = take_gear_inputs(master_, slave_, inputs, values)) return *obstacle;
    // `convert` has to run before `check_positions`, which compares the stored drive units, and
    // after `take_gear_inputs`, so that the acceleration with its limit applied is the one that
    // remains in `AccelerationValue`.
    if (const auto obstacle = fail_on(convert())) return *obstacle;
    if (const auto obstacle = fail_on(check_positions())) return *obstacle;
    return go_to(State::Claim);
  }

  /// The positions and the slave's limits in drive units.
  ErrorCode convert() {
    // The local variable hides the function of the same name already in its own initializer, hence
    // the full qualification.
    const McModulo& master_units = kvx10::mc::master_units(master_axis());
    const auto start_distance =
        to_drive_position(master_units, fb_.MasterStartDistance, Rounding::PlusHalf);
    const auto master_sync = to_drive_position(master_units, fb_.MasterSyncPosition);
    const auto slave_sync = to_drive_position(slave_.modulo, fb_.SlaveSyncPosition);
    const auto velocity = to_drive_rate(slave_.modulo, fb_.Velocity);
    const auto acceleration = to_drive_rate(slave_.modulo, fb_.Acceleration);
    if (!start_distance || !master_sync || !slave_sync || !velocity || !acceleration) {
      return ErrorCode::InvalidInput;
    }
    // Written as a negated comparison so that a NaN counts as unset too, like zero and negative
    // speeds.
    const auto speed = with_limit(slave_, *velocity, !(*velocity > standing_speed),
                                  &SpeedsAndRamps::positive_speed);
    const auto ramp = with_limit(slave_, *acceleration, is_unset_ramp(*acceleration),
                                 &SpeedsAndRamps::positive_acceleration);
    if (!speed || !ramp || fb_.MasterStartDistance < 0) return ErrorCode::InvalidInput;
    // Nothing is stored until all values have converted, so a refused input leaves no half-updated
    // set of positions.
    fb_.MasterStartDistanceValue = *start_distance;
    fb_.MasterSyncValue = *master_sync;
    fb_.SlaveSyncValue = *slave_sync;
    fb_.VelocityValue = *speed;
    fb_.AccelerationValue = *ramp;
    return ErrorCode::None;
  }

  ErrorCode check_positions() const {
    const auto in_period = [](std::int32_t position, std::int32_t period) {
      return position >= 0 && position < period;
    };
    // Without a period the sync mode and the range of the slave position are not checked at all.
    // With a period of 3600 units, 0 to 3599 are accepted and 3600 is refused.
    if (slave_.modulo.period > 0) {
      const auto mode = to_underlying(fb_.SyncModeValue);
      const bool known = mode >= to_underlying(SyncMode::ShortestWay) &&
                         mode <= to_underlying(SyncMode::Difference);
      if (!known || !in_period(fb_.SlaveSyncValue, slave_.modulo.period)) {
        return ErrorCode::InvalidInput;
      }
    }
    const McObj* master = master_axis();
    // The value of a master ParID is not known yet at the start; `master_position` makes the
    // reachability check once it has been read.
    if (master == nullptr) return ErrorCode::None;
    // A periodic master comes round to its sync position again, so it can't have missed it, and
    // only the range counts.
    if (master->modulo.period > 0) {
      return in_period(fb_.MasterSyncValue, master->modulo.period) ? ErrorCode::None
                                                                   : ErrorCode::InvalidInput;
    }
    return check_reachable(master->app->monitor.position);
  }

  [[nodiscard]] ErrorCode check_reachable(std::int32_t position) const {
    return has_passed(position, fb_.MasterSyncValue, fb_.MasterStartDistanceValue)
               ? ErrorCode::MasterSyncPositionUnreachable
               : ErrorCode::None;
  }

  Step read() {
    if (const auto obstacle = engine_.check_then_edge(coupling.read_checks, is_new_edge(fb_))) {
      return *obstacle;
    }
    // The slot found here is the one `actual_state` reads later, so `Compensating` depends on this
    // state having been completed.
    const CycReadEntry state{slave_.par_id(AxisPar::AutomatActualState), 1, &fb_.StatePosition};
    if (const auto obstacle = engine_.read_status({state})) return *obstacle;
    // Cleared once, on leaving this state: `master_position` can need several calls and passes the
    // same field to `read_master_value` each time.
    fb_.MasterType = {};
    return go_to(State::MasterPosition);
  }

  /// Where the master stands now: a master axis's position, or the value of the master ParID.
  Step master_position() {
    if (const auto obstacle = engine_.check_then_edge(coupling.program_checks, is_new_edge(fb_))) {
      return *obstacle;
    }
    if (slave_.state == McAxisState::ErrorStop) return fail(ErrorCode::DiscreteMovementNotPossible);
    if (const McObj* master = master_axis()) {
      // An axis is not checked for reachability again, although it may have moved since the start;
      // `program` compares this snapshot with the start position instead.
      fb_.MasterSnapshot = master->app->monitor.position;
      return go_to(State::Program);
    }
    const MasterValueRequest request{.master = master_,
                                     .list_key = fb_.MasterListKey,
                                     .par_id = fb_.StoredMasterParID,
                                     .fb = coupling.fb};
    if (const auto obstacle = read_master_value(request, fb_.MasterType, fb_.MasterSnapshot)) {
      return *obstacle;
    }
    if (const auto unreachable = fail_on(check_reachable(fb_.MasterSnapshot))) return *unreachable;
    return go_to(State::Program);
  }

  Step program() {
    if (const auto obstacle = engine_.check_then_edge(coupling.program_checks, is_new_edge(fb_))) {
      return *obstacle;
    }
    if (slave_.state == McAxisState::ErrorStop) return fail(ErrorCode::DiscreteMovementNotPossible);
    const auto start = positioned_start();
    if (!start) return fail(ErrorCode::InvalidInput);
    const auto fill = [&](AutomatWriter& writer) {
      write_positioned_program(writer, gear(), *start);
    };
    if (const auto obstacle =
            engine_.send_program(gear_list(master_axis(), fb_.MaxMasterSpeedValue), fill)) {
      return *obstacle;
    }
    const bool periodic = master_axis() != nullptr && master_.modulo.period > 0;
    // Judged from the snapshot the program was built with. With sync 1000, distance 200 and a
    // snapshot of 900, the sync position still counted as reachable, but the start at 800 lies
    // behind, so `await_list` has the slave halted.
    fb_.StartPassed = !periodic && is_beyond(fb_.MasterSnapshot, start->start_position);
    return next_call(State::AwaitList);
  }

  [[nodiscard]] std::optional<PositionedStart> positioned_start() const {
    // For sync 1000 and distance 200 this is 800. With a periodic master it can be negative, for
    // example 50 - 200 = -150; `next_start_position` then derives the start from it, the snapshot
    // and the period.
    const std::int32_t offset = wrapping_sub(fb_.MasterSyncValue, fb_.MasterStartDistanceValue);
    const McObj* master = master_axis();
    const bool periodic = master != nullptr && master->modulo.period > 0;
    const std::int64_t distance =
        slave_sync_distance(slave_, fb_.SlaveSyncValue, fb_.SyncModeValue);
    // The distance is computed in 64 bits and tested before the cast below, which would otherwise
    // silently change a value outside 32 bits. `program` reports the empty result as
    // `InvalidInput`.
    if (distance < INT32_MIN || distance > INT32_MAX) return std::nullopt;
    return PositionedStart{
        .start_position =
            periodic ? next_start_position(master->modulo, fb_.MasterSnapshot, offset) : offset,
        .start_interval = periodic ? master->modulo.period : 1,
        .master_distance = fb_.MasterStartDistanceValue,
        .slave_distance = static_cast<std::int32_t>(distance),
        .slave_speed = fb_.VelocityValue};
  }

  Step await_list() {
    // A failed check is just noted while the list is being transferred; the switch acts on it when
    // the transfer is done or cancelled.
    note_check_error(fb_.PendingError, engine_.check(coupling.watch_checks));
    switch (engine_.await_program()) {
      case Transfer::Running: return stay();
      case Transfer::Done:
        // The order decides which error the user sees: a slave in ErrorStop comes before a noted
        // check error, and that before a start already passed.
        if (slave_.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
        if (fb_.PendingError != ErrorCode::None) return stop();
        if (fb_.StartPassed) {
          // Shown from now on, while the block stops the slave, and then as its end.
          fb_.InternalErrorID = ErrorCode::MasterSyncPositionUnreachable;
          return rest(State::Halting);
        }
        return go_to(State::Compensating);
      case Transfer::Cancelled:
        return fb_.PendingError != ErrorCode::None ? fail(fb_.PendingError) : aborted();
      default: return fail(ErrorCode::InvalidInput);
    }
  }

  Step compensating() {
    if (const auto obstacle = watch()) return *obstacle;
    switch (actual_state()) {
      case 1: fb_.StartSyncLatch = true; return stay();
      // This state can be reached without state 1 having been seen in a call; `StartSync` is then
      // not shown and the block goes straight to `InSync`.
      case automat_ratio_state:
        fb_.StartSyncLatch = false;
        fb_.InSyncLatch = true;
        return go_to(State::InSync);
      default: return stay();
    }
  }

  Step in_sync() {
    if (const auto obstacle =
            check_gear(fb_, engine_, coupling.watch_checks, go_to(State::Stopping))) {
      return *obstacle;
    }
    // A new edge starts anew before the owner is looked at, also on a slave that another command
    // has just taken; the start then claims the slave again, if it stands.
    if (engine_.restarts(is_new_edge(fb_))) return restart();
    if (const auto obstacle = engine_.watch_owner()) return *obstacle;
    // When `Execute` drops, the output goes but the state stays, so the checks above continue on
    // the running coupling.
    fb_.InSyncLatch = fb_.Execute;
    return stay();
  }

  /// The master had passed the start when the program went out: the slave is stopped with the
  /// acceleration, within its deceleration limits.
  Step halting() {
    const SpeedsAndRamps& limits = own_limits(slave_);
    const bool too_steep = fb_.AccelerationValue > limits.positive_deceleration ||
                           fb_.AccelerationValue > limits.negative_deceleration;
    const float deceleration = too_steep ? limits.positive_deceleration : fb_.AccelerationValue;
    // The lock is tested first, so no stop is sent without it, and the commanded velocity is
    // cleared only after the stop has been accepted, still under the lock.
    const McObjLock lock{slave_};
    if (!lock || !send_stop(slave_, StopMode::WithDeceleration, deceleration, coupling.fb)) {
      return retry();
    }
    slave_.parameters.commanded_velocity = 0;
    return next_call(State::AwaitHalt);
  }

  Step await_halt() {
    const McObjLock lock{slave_};
    if (!lock) return retry();
    // The slave is released only if it is still the block's and at rest. If another command has
    // taken it, its state is left alone and the block reports its error at once.
    if (engine_.owns_slave() && slave_.app->movement.state != MovementState::None) return stay();
    if (engine_.owns_slave()) release_at_rest(slave_, coupling.pending);
    return fail(ErrorCode::MasterSyncPositionUnreachable);
  }

  Obstacle watch() {
    // Opposite to `MC_GearIn`: here another command's abort is reported before an error stop.
    return watch_gear(fb_, engine_, slave_, coupling.watch_checks, go_to(State::Stopping),
                      /*abort_first=*/true);
  }

  Step stop() {
    // Clears what an earlier stop may have left in the record, so that `halt` begins anew.
    fb_.Coupling.halt = {};
    return go_to(State::Stopping);
  }

  [[nodiscard]] std::uint8_t actual_state() const {
    return cyclic_value<std::uint8_t>(*slave_.channel, fb_.StatePosition);
  }

  // Deceleration and jolt time, which `MC_GearIn` sets, keep their defaults here.
  [[nodiscard]] GearProgram gear() const {
    return {.fb = coupling.fb,
            .master = engine_.master_on_slave(),
            .max_master_speed = max_master_speed_entry(master_axis(), fb_.MaxMasterSpeedValue),
            .factors = {fb_.MasterFactor, fb_.SlaveFactor},
            .acceleration = fb_.AccelerationValue};
  }

  MC_GearInPos_typ& fb_;
  McObj& slave_;
  McObj& master_;
  // Must stay declared before `engine_`: members are initialised in this order, and the engine is
  // built from the inputs.
  CouplingInputs inputs_;
  Coupling engine_;
};

Step pass(MC_GearInPos_typ& fb, McObj& slave) {
  return gear_pass<GearInPosPass>(fb, slave, is_in(fb, State::Idle));
}

}  // namespace
}  // namespace kvx10::mc

void MC_GearInPos(MC_GearInPos_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  (void)run_block(*fb, kind, pass);
  // The latches can remain set when the coupling ends, for instance on the way from `InSync` to
  // `Stopping`; the state masks them, so both outputs drop in that same call.
  const bool coupled = is_in(*fb, State::Compensating) || is_in(*fb, State::InSync);
  fb->StartSync = coupled && fb->StartSyncLatch;
  fb->InSync = coupled && fb->InSyncLatch;
}
