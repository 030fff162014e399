#include "coupling/shift_function.hpp"

#include <cmath>

#include "coupling/shift_generator.hpp"
#include "frame/automat/units.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t {
  Idle = 0,
  Link = 1,          ///< Create the generator and link its output into the automat.
  Register = 6,      ///< Read the generator's status and output in every cycle.
  Supervise = 10,    ///< Follow the coupling and start shifts.
  SendShift = 20,    ///< Limits and target of a shift, or the first link to a coupling.
  VelocityRun = 30,  ///< Mode 4 runs until `RunVelocity` falls.
  StopGenerator = 40,
  CouplingEnded = 50,  ///< Stop the generator and set a shift that is not kept back to 0.
  AwaitIdle = 60,      ///< Until the generator stands.
  AwaitList = 150,     ///< Then `NextState`.
  Failed = 255,
};

/// The block paces the shift by a zone of each interval of the master.
template <class Fb>
concept MakesZoneShift = requires(Fb fb) { fb.ZoneStart; };
template <class Fb>
concept RunsVelocity = requires(Fb fb) { fb.RunVelocity; };

enum class LinkState : std::uint8_t { None = 0, Linked = 1, Moved = 2 };  ///< Or the status.

template <FbId id>
constexpr BlockKind<ListLock, CyclicLock, ShiftLock<"ShiftKey">, OwnLatch<"StartShiftLatch">,
                    OwnLatch<"RunVelocityLatch">>
    shift_block{.id = id, .network = NetworkCheck::Before, .awaits_init = true};

/// Speeds below this count as none: the generator needs a master speed to pace the shift by.
constexpr float least_master_speed = 0.5f;
constexpr std::uint16_t mode_low_mask = 0xFF;
constexpr std::uint16_t mode_high_mask = 0xFF00;
constexpr std::uint16_t velocity_mode_bit = 4;
constexpr std::uint16_t highest_shift_kind = shift_kind::relative_kept;
constexpr std::uint16_t highest_kind_reset = shift_kind::relative;
/// The generator's mode of a shift within a zone.
constexpr std::uint16_t zone_mode = 5;

template <class Fb>
Dfb variable(const Fb& fb) {
  return {fb.VarIndex};
}
template <class Fb>
bool uses_target_par_id(const Fb& fb) {
  return fb.TargetParIDValue != ParId::None;
}
template <class Fb>
bool is_master_paced(const Fb& fb) {
  return fb.ModeLow == shift_mode::master_paced || fb.ModeLow == shift_mode::over_master_distance ||
         fb.ModeLow == zone_mode;
}
template <class Fb>
bool runs_velocity(const Fb& fb) {
  return fb.ModeLow == shift_mode::velocity;
}
template <class Fb>
bool along_master(const Fb& fb) {
  return fb.ModeHigh == shift_mode::along_master;
}

Shift& shift_record(McObj& axis, const ShiftVariant& variant) { return shift_of(axis, variant.id); }
ParId& link_shadow(McObj& axis, const ShiftVariant& variant) {
  return variant.link == AxisPar::AutomatAdditiveSlave ? axis.automat.global.additive_slave
                                                       : axis.automat.global.additive_master;
}

/// The master axis of the running coupling, if it is valid.
const McObj* coupling_master_axis(const McObj& axis) {
  const McObj* master = axis.coupling_master.axis;
  if (master == nullptr || axisValid(the_library, master->app) != ErrorCode::None) return nullptr;
  return master;
}
bool master_is_par_id(const McObj& axis) { return axis.coupling_master.given != ParId::None; }

McModulo units_of(std::uint32_t factor) {
  McModulo units;
  units.set_factor(factor);
  return units;
}

// Start ---------------------------------------------------------------------------------------

bool is_valid_mode(std::uint16_t mode, const ShiftVariant& variant) {
  const std::uint16_t low = mode & mode_low_mask;
  const std::uint16_t high = mode & mode_high_mask;
  if (low < shift_mode::position || low > shift_mode::velocity) return false;
  if (high == 0) return true;
  return variant.accepts_along_master && high == shift_mode::along_master &&
         (low == shift_mode::master_paced || low == shift_mode::over_master_distance);
}

template <class Fb>
bool is_valid_mode(const Fb& fb, const ShiftVariant& variant) {
  if constexpr (MakesZoneShift<Fb>) {
    return fb.Mode == 0 || fb.Mode == shift_mode::along_master;
  } else {
    return is_valid_mode(fb.Mode, variant);
  }
}

/// The mode word tells a coupling that starts whether to set this shift back to 0.
template <class Fb>
std::uint16_t mode_word(const Fb& fb) {
  const bool target_is_a_position = (fb.Mode & velocity_mode_bit) == 0;
  return fb.TargetParID != ParId::None && target_is_a_position ? shift_kind::absolute_kept
                                                               : fb.ShiftMode;
}

/// The master values that the block takes at its edge, before it knows their units: the master
/// distance goes to the drive as it is until the first shift starts.
template <class Fb>
bool are_valid_master_values(const Fb& fb) {
  if constexpr (MakesZoneShift<Fb>) {
    return std::isfinite(fb.MasterInterval);
  } else {
    return std::isfinite(fb.MasterDistance) && std::fabs(fb.MasterDistance) < 0x1p31f;
  }
}

template <class Fb>
Step start(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  fb.StartShiftLatch = fb.ShiftAttainedLatch = fb.ShiftStartedLatch = false;
  if constexpr (RunsVelocity<Fb>) fb.RunVelocityLatch = false;
  fb.StartAcknowledge = false;
  fb.PendingErrorID = ErrorCode::None;
  fb.TargetParIDValue = ParId::None;
  fb.LastCoupledState = 0;
  fb.Link = to_underlying(LinkState::None);
  if (fb.ShiftMode > highest_shift_kind || !is_valid_mode(fb, variant) ||
      !are_valid_master_values(fb)) {
    return fail(ErrorCode::InvalidInput);
  }
  if (const auto obstacle = take_shift(fb, axis, variant.id, variant.locked, mode_word(fb))) {
    return *obstacle;
  }
  fb.ShiftModeValue = fb.ShiftMode;
  if constexpr (MakesZoneShift<Fb>) {
    fb.ModeLow = zone_mode;
    fb.ModeHigh = fb.Mode;
    fb.MasterIntervalValue = fb.MasterInterval;
  } else {
    fb.ModeLow = fb.Mode & mode_low_mask;
    fb.ModeHigh = variant.in_master_units ? shift_mode::along_master : fb.Mode & mode_high_mask;
    fb.MasterDistanceValue = static_cast<std::int32_t>(fb.MasterDistance);
  }
  fb.TargetParIDValue = fb.TargetParID;
  fb.MasterMaxVelocityValue = fb.MasterMaxVelocity;
  fb.VelocityValue = fb.Velocity;
  fb.AccelerationValue = fb.Acceleration;
  fb.Factor = 1;
  fb.HalfUnit = 0.5f;
  return go_to(State::Link);
}

// What must not change while enabled ------------------------------------------------------------

template <class Fb>
bool inputs_changed(const Fb& fb, const ShiftVariant& variant) {
  std::uint16_t mode =
      variant.in_master_units ? fb.ModeLow : static_cast<std::uint16_t>(fb.ModeHigh + fb.ModeLow);
  if constexpr (MakesZoneShift<Fb>) mode = fb.ModeHigh;
  return fb.TargetParID != fb.TargetParIDValue || fb.Mode != mode ||
         fb.ShiftMode != fb.ShiftModeValue;
}

/// Stops the generator first when the inputs have changed under the running shift.
template <class Fb>
Obstacle watch_inputs(Fb& fb, const McObj& axis, const ShiftVariant& variant) {
  Checks checks = Check::AxisUnchanged | Check::InputsUnchanged;
  if (State{fb.State} == State::Link) checks.set(Check::Initialised);
  return watch_shift(fb, axis, checks, inputs_changed(fb, variant), State::StopGenerator);
}

/// Stops the generator, then fails with `error`.
template <class Fb>
Step stop_then_fail(Fb& fb, ErrorCode error) {
  return mc::stop_then_fail(fb, error, State::StopGenerator);
}

// Create and link -------------------------------------------------------------------------------

template <class Fb>
void link_output(Fb& fb, McObj& axis, ListWriter& list, const ShiftVariant& variant) {
  list.add_if_changed(variant.link, generator(fb)[DfbPar::MpgenOutput], link_shadow(axis, variant));
}

template <class Fb>
Step create_and_link(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  if (!fb.Enable) return idle();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (const auto obstacle =
          claim_dfb(axis, {DfbType::Mpgen, variant.generator_key}, fb.MpgenIndex)) {
    return *obstacle;
  }
  if (!uses_target_par_id(fb)) {
    if (const auto obstacle = claim_dfb(axis, {DfbType::Var, variant.variable_key}, fb.VarIndex)) {
      return *obstacle;
    }
  }
  const Dfb mpgen = generator(fb);
  list.create_once(mpgen[DfbPar::MpgenMode]);
  list.add(mpgen[DfbPar::MpgenMode], std::uint16_t{0});
  if (uses_target_par_id(fb)) {
    const DfbPar input =
        runs_velocity(fb) ? DfbPar::MpgenTargetSpeedInput : DfbPar::MpgenTargetInput;
    list.add(mpgen[input], fb.TargetParIDValue);
  } else {
    const Dfb var = variable(fb);
    list.create_once(var[DfbPar::VarInteger0]);
    list.add(mpgen[DfbPar::MpgenTargetInput], var[DfbPar::VarInteger0]);
    if constexpr (RunsVelocity<Fb>) {
      list.add(mpgen[DfbPar::MpgenTargetSpeedInput], var[DfbPar::VarReal0]);
    }
  }
  link_output(fb, axis, list, variant);
  if (!list.send(variant.id, {.library = true})) return retry();
  fb.NextState = to_underlying(State::Register);
  return next_call(State::AwaitList);
}

/// The generator stands in mode 0 still: an error of the registration is shown at once.
template <class Fb>
Step register_reads(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  return read_generator(fb, axis, variant.id).value_or(go_to(State::Supervise));
}

// Supervise -------------------------------------------------------------------------------------

/// Without a coupling nothing starts, and a start input that is TRUE meanwhile has to fall first.
template <class Fb>
Step uncoupled(Fb& fb, const McObj& axis) {
  fb.ValidLatch = fb.ShiftAttainedLatch = false;
  fb.Factor = 1;
  fb.HalfUnit = 0.5f;
  fb.StartShiftLatch |= fb.StartShift;
  if constexpr (RunsVelocity<Fb>) fb.RunVelocityLatch |= fb.RunVelocity;
  if (!coupling_has_ended(axis.state, fb.LastCoupledState)) return stay();
  fb.LastCoupledState = 0;
  fb.NextState = to_underlying(State::AwaitIdle);
  return go_to(State::CouplingEnded);
}

/// The units of the shift: false when they are the master's and it has none.
template <class Fb>
bool take_units(Fb& fb, const McObj& axis, const ShiftVariant& variant) {
  std::uint32_t factor = 1;
  if (uses_target_par_id(fb)) {
    factor = 1;
  } else if (!variant.in_master_units) {
    factor = axis.modulo.factor;
  } else if (!master_is_par_id(axis)) {
    const McObj* master = coupling_master_axis(axis);
    if (master == nullptr) return false;
    factor = master->modulo.factor;
  }
  fb.Factor = factor;
  fb.HalfUnit = units_of(factor).half_unit;
  return true;
}

/// The units of the master values: the pacing axis's, which is the coupling's master along it.
/// With a `TargetParID` the offset and the phasing take them in drive units, as they are given; the
/// zone keeps the units of the position that it is measured on.
template <class Fb>
std::optional<McModulo> master_value_units(const Fb& fb, const McObj& axis) {
  if constexpr (!MakesZoneShift<Fb>) {
    if (uses_target_par_id(fb)) return par_id_units;
  }
  if (!along_master(fb)) return units_of(fb.Factor);
  if (master_is_par_id(axis)) return par_id_units;
  const McObj* master = coupling_master_axis(axis);
  if (master == nullptr) return std::nullopt;
  return master->modulo;
}

/// Target and master values of a new shift; false for one that the drive cannot take.
template <class Fb>
bool take_new_shift(Fb& fb, const McObj& axis) {
  const auto amount = to_drive_position(units_of(fb.Factor), fb.Shift);
  const auto master_units = master_value_units(fb, axis);
  if (!amount || !master_units || !to_drive_rate(*master_units, fb.MasterMaxVelocity)) {
    return false;
  }
  if constexpr (MakesZoneShift<Fb>) {
    fb.MasterIntervalValue = fb.MasterInterval;
  } else {
    const auto distance = to_drive_position(*master_units, fb.MasterDistance, Rounding::PlusHalf);
    if (!distance) return false;
    fb.MasterDistanceValue = *distance;
  }
  const bool relative =
      fb.ShiftModeValue == shift_kind::relative || fb.ShiftModeValue == shift_kind::relative_kept;
  fb.Target = relative ? static_cast<std::int32_t>(static_cast<std::uint32_t>(fb.Target) +
                                                   static_cast<std::uint32_t>(*amount))
                       : *amount;
  fb.MasterMaxVelocityValue = fb.MasterMaxVelocity;
  return true;
}

template <class Fb>
Step start_shift(Fb& fb, const McObj& axis) {
  fb.ShiftAttainedLatch = false;
  fb.StartShiftLatch = fb.StartAcknowledge = true;
  if (uses_target_par_id(fb)) {
    // The offset and the phasing keep the master speed of their edge.
    if constexpr (MakesZoneShift<Fb>) {
      fb.MasterMaxVelocityValue = fb.MasterMaxVelocity;
      fb.MasterIntervalValue = fb.MasterInterval;
    }
  } else if (!take_new_shift(fb, axis)) {
    return stop_then_fail(fb, ErrorCode::InvalidInput);
  }
  fb.NextState = to_underlying(State::Supervise);
  return go_to(State::SendShift);
}

/// What the start inputs ask for, once the generator's status has been taken.
template <class Fb>
Step take_commands(Fb& fb, const McObj& axis) {
  const bool shift_edge = fb.StartShift && !fb.StartShiftLatch;
  if (shift_edge && (uses_target_par_id(fb) || !runs_velocity(fb))) return start_shift(fb, axis);
  if constexpr (RunsVelocity<Fb>) {
    if (!uses_target_par_id(fb) && fb.RunVelocity && !fb.RunVelocityLatch &&
        fb.Mode == shift_mode::velocity) {
      fb.RunVelocityLatch = true;
      fb.ShiftAttainedLatch = false;
      fb.NextState = to_underlying(State::VelocityRun);
      return go_to(State::SendShift);
    }
    if (!fb.RunVelocity) fb.RunVelocityLatch = false;
  }
  if (!fb.StartShift) fb.StartShiftLatch = fb.ShiftStartedLatch = false;
  return stay();
}

template <class Fb>
Step supervise(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  if (!fb.Enable) {
    if (!fb.StartShift) fb.StartShiftLatch = false;
    fb.NextState = to_underlying(State::Idle);
    return go_to(State::StopGenerator);
  }
  if (!is_coupled(axis.state)) return uncoupled(fb, axis);
  fb.LastCoupledState = to_underlying(McAxisState{axis.state});
  if (!take_units(fb, axis, variant)) return stop_then_fail(fb, ErrorCode::InvalidInput);

  const GeneratorStatus status = status_of(fb, axis);
  if (status == GeneratorStatus::Idle && LinkState{fb.Link} == LinkState::None) {
    fb.NextState = to_underlying(State::Supervise);
    return go_to(State::SendShift);
  }
  fb.ValidLatch = true;
  if (status == GeneratorStatus::Moving || status == GeneratorStatus::Pending) {
    fb.Link = to_underlying(status);
    if (uses_target_par_id(fb)) fb.ShiftAttainedLatch = false;
  } else if (status == GeneratorStatus::Reached && fb.Link > to_underlying(LinkState::Linked) &&
             (output_of(fb, axis) == fb.Target || uses_target_par_id(fb) || runs_velocity(fb))) {
    fb.ShiftAttainedLatch = true;
    fb.Link = to_underlying(LinkState::Linked);
    return stay();
  }
  fb.VelocityValue = fb.Velocity;
  fb.AccelerationValue = fb.Acceleration;
  return take_commands(fb, axis);
}

// Parameter lists -------------------------------------------------------------------------------

/// The master speed that paces the shift [drive units/s]; none without a valid master.
template <class Fb>
std::optional<float> pacing_speed(const Fb& fb, const McObj& axis) {
  const auto units = master_value_units(fb, axis);
  if (!units) return std::nullopt;
  const float given = units->to_drive(fb.MasterMaxVelocityValue);
  if (given > least_master_speed) return given;
  if (!along_master(fb)) return std::fmax(std::fabs(axis.app->monitor.speed), least_master_speed);
  if (master_is_par_id(axis)) return axis.coupling_master.max_master_speed;
  const McObj* master = coupling_master_axis(axis);
  if (master == nullptr) return std::nullopt;
  return std::fmax(std::fabs(master->app->monitor.speed), least_master_speed);
}

/// A parameter of the offset generator that the offset-zone block keeps in a shadow.
template <class T>
void add_limit(ListWriter& list, ParId par_id, T value, T& shadow, const ShiftVariant& variant) {
  switch (variant.limits) {
    case LimitWrites::Always: list.add(par_id, value); break;
    case LimitWrites::Shadowed: list.add_shadowed(par_id, value, shadow); break;
    case LimitWrites::WhenChanged: list.add_if_changed(par_id, value, shadow); break;
  }
}

/// The axis whose period is the zone's interval when none is given.
template <class Fb>
const McObj* interval_axis(const Fb& fb, const McObj& axis) {
  if (along_master(fb)) return master_is_par_id(axis) ? nullptr : coupling_master_axis(axis);
  return uses_target_par_id(fb) ? nullptr : &axis;
}

/// The zone of each interval; false for one that does not fit into the interval.
template <class Fb>
bool add_zone(const Fb& fb, McObj& axis, ListWriter& list, const ShiftVariant& variant) {
  const auto units = master_value_units(fb, axis);
  if (!units) return false;
  const McObj* periodic = interval_axis(fb, axis);
  std::optional<std::int32_t> interval;
  if (fb.MasterIntervalValue == 0 && periodic != nullptr && periodic->modulo.period != 0) {
    interval = periodic->modulo.period;
  } else {
    interval = to_drive_position(*units, fb.MasterIntervalValue, Rounding::PlusHalf);
  }
  const float start = units->to_drive(fb.ZoneStart);
  float end = units->to_drive(fb.ZoneEnd);
  if (!interval || !std::isfinite(start) || !std::isfinite(end)) return false;
  const auto length = static_cast<float>(*interval);
  if (start > length || length < end - start) return false;
  if (start >= end) end += length;
  OffsetZoneShadows& shadows = axis.shadows.offset_zone;
  const Dfb mpgen = generator(fb);
  add_limit(list, mpgen[DfbPar::MpgenZoneStart], start, shadows.zone_start, variant);
  add_limit(list, mpgen[DfbPar::MpgenZoneEnd], end, shadows.zone_end, variant);
  add_limit(list, mpgen[DfbPar::MpgenMasterInterval], *interval, shadows.master_interval, variant);
  return true;
}

/// The generator's master input on the first link.
template <class Fb>
std::optional<ParId> master_input(const Fb& fb, const McObj& axis) {
  if (!is_master_paced(fb)) return ParId::None;
  if (!along_master(fb)) return axis.par_id(AxisPar::AutomatSlavePosition);
  if (master_is_par_id(axis) && axis.coupling_master.axis == &axis) {
    return axis.coupling_master.given;
  }
  if (coupling_master_axis(axis) == nullptr) return std::nullopt;
  return axis.coupling_master.last_written;
}

/// The first link to a coupling: the generator goes on from where it stands, or from 0 when the
/// coupling has set the shift back. Gives the target that it starts from, if the block has one, and
/// false when the generator has no master to be paced by.
template <class Fb>
bool add_first_link(Fb& fb, McObj& axis, ListWriter& list, const ShiftVariant& variant,
                    std::optional<std::int32_t>& from) {
  const auto master = master_input(fb, axis);
  if (!master) return false;
  const Dfb mpgen = generator(fb);
  if (!uses_target_par_id(fb) && !runs_velocity(fb)) {
    from = shift_record(axis, variant).was_reset ? 0 : output_of(fb, axis);
    list.add(variable(fb)[DfbPar::VarInteger0], *from);
  }
  list.add(mpgen[DfbPar::MpgenMasterInput], *master);
  list.add(mpgen[DfbPar::MpgenMode], fb.ModeLow);
  return true;
}

template <class Fb>
Step send_shift(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const Dfb mpgen = generator(fb);
  OffsetZoneShadows& shadows = axis.shadows.offset_zone;
  if (is_master_paced(fb)) {
    const auto speed = pacing_speed(fb, axis);
    if (!speed) return stop_then_fail(fb, ErrorCode::NoValidMaster);
    add_limit(list, mpgen[DfbPar::MpgenMaxMasterSpeed], *speed, shadows.max_master_speed, variant);
  }
  const float factor = static_cast<float>(fb.Factor);
  add_limit(list, mpgen[DfbPar::MpgenMaxAcceleration], fb.AccelerationValue * factor,
            shadows.max_acceleration, variant);
  add_limit(list, mpgen[DfbPar::MpgenMaxSpeed], std::fabs(fb.VelocityValue * factor),
            shadows.max_speed, variant);
  if constexpr (MakesZoneShift<Fb>) {
    if (!add_zone(fb, axis, list, variant)) return stop_then_fail(fb, ErrorCode::InvalidInput);
  }
  link_output(fb, axis, list, variant);
  if constexpr (!MakesZoneShift<Fb>) {
    if (fb.ModeLow == shift_mode::over_master_distance &&
        (fb.StartShiftLatch || fb.TargetParID != ParId::None)) {
      list.add(mpgen[DfbPar::MpgenMasterDistance], fb.MasterDistanceValue);
    }
  }
  // A list that the NC manager refuses is made anew in the next call: what it changes in the
  // block is taken only once it has been accepted.
  LinkState link{fb.Link};
  if (!uses_target_par_id(fb) && link != LinkState::None) {
    if (fb.StartShiftLatch && State{fb.NextState} == State::Supervise) {
      list.add(variable(fb)[DfbPar::VarInteger0], fb.Target);
      link = LinkState::Moved;
    }
    if constexpr (RunsVelocity<Fb>) {
      if (fb.RunVelocityLatch && State{fb.NextState} == State::VelocityRun) {
        list.add(variable(fb)[DfbPar::VarReal0], fb.VelocityValue * factor);
        link = LinkState::Moved;
      }
    }
  }
  std::optional<std::int32_t> from;
  const bool first_link = status_of(fb, axis) == GeneratorStatus::Idle && link == LinkState::None;
  if (first_link) {
    if (!add_first_link(fb, axis, list, variant, from)) {
      return stop_then_fail(fb, ErrorCode::InvalidInput);
    }
    link = LinkState::Linked;
  }
  if (!list.send(variant.id, {.library = true, .held_back = 1})) return retry();
  fb.Link = to_underlying(link);
  if (from) {
    fb.Target = *from;
    shift_record(axis, variant).was_reset = false;
  }
  return next_call(State::AwaitList);
}

template <class Fb>
Step end_velocity_run(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(variable(fb)[DfbPar::VarReal0], 0.0f);
  if (!list.send(variant.id, {.library = true, .held_back = 1})) return retry();
  fb.NextState = to_underlying(State::Supervise);
  return next_call(State::AwaitList);
}

template <class Fb>
Step velocity_run(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  if (!fb.Enable) {
    fb.NextState = to_underlying(State::Idle);
    return go_to(State::StopGenerator);
  }
  if (!is_coupled(axis.state)) {
    const Step step = uncoupled(fb, axis);
    // Without a coupling the run goes on in the supervision.
    return step.kind == Step::Kind::GoTo ? step : stay();
  }
  if (!fb.RunVelocity && fb.RunVelocityLatch) return end_velocity_run(fb, axis, variant);
  return stay();
}

template <class Fb>
bool has_own_speed_target(const Fb& fb) {
  return runs_velocity(fb) && !uses_target_par_id(fb);
}

template <class Fb>
Step stop_generator(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  fb.ValidLatch = fb.ShiftAttainedLatch = fb.ShiftStartedLatch = false;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(generator(fb)[DfbPar::MpgenMode], std::uint16_t{0});
  if (has_own_speed_target(fb)) list.add(variable(fb)[DfbPar::VarReal0], 0.0f);
  if (!list.send(variant.id, {.library = true, .held_back = 1})) return retry();
  return next_call(State::AwaitList);
}

template <class Fb>
Step end_with_coupling(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const Dfb mpgen = generator(fb);
  list.add(mpgen[DfbPar::MpgenMode], std::uint16_t{0});
  const bool kept = fb.ShiftModeValue > highest_kind_reset;
  if (!kept && !runs_velocity(fb) && !uses_target_par_id(fb)) {
    fb.Target = 0;
    list.add(mpgen[DfbPar::MpgenTarget], std::int32_t{0});
    list.add(variable(fb)[DfbPar::VarInteger0], std::int32_t{0});
  }
  if (has_own_speed_target(fb)) list.add(variable(fb)[DfbPar::VarReal0], 0.0f);
  if (!list.send(variant.id, {.library = true})) return retry();
  return next_call(State::AwaitList);
}

template <class Fb>
Step await_idle(Fb& fb, const McObj& axis) {
  if (status_of(fb, axis) != GeneratorStatus::Idle) return stay();
  fb.Link = to_underlying(LinkState::None);
  return go_to(State::Supervise);
}

template <class Fb>
Step await_list(Fb& fb, McObj& axis) {
  const Transfer result = poll_list(axis, fb.ListKey);
  if (result == Transfer::Running) return stay();
  if (result == Transfer::Done && fb.StartShiftLatch && fb.Enable && fb.StartAcknowledge) {
    fb.ShiftStartedLatch = true;
    fb.StartAcknowledge = false;
  }
  return after_list(fb, result, State::StopGenerator);
}

/// The states in which the block watches its axis and inputs first.
template <class Fb>
bool watches_inputs(State state) {
  switch (state) {
    case State::Link:
    case State::Register:
    case State::Supervise:
    case State::SendShift:
    case State::VelocityRun:
    case State::CouplingEnded:
    case State::AwaitList: return true;
    // The zone offset reports a change that comes while it stops, once it has stopped.
    case State::StopGenerator: return MakesZoneShift<Fb>;
    default: return false;
  }
}

template <class Fb>
Step pass(Fb& fb, McObj& axis, const ShiftVariant& variant) {
  const State state{fb.State};
  if (watches_inputs<Fb>(state)) {
    if (const auto obstacle = watch_inputs(fb, axis, variant)) return *obstacle;
  }
  switch (state) {
    case State::Idle: return start(fb, axis, variant);
    case State::Link: return create_and_link(fb, axis, variant);
    case State::Register: return register_reads(fb, axis, variant);
    case State::Supervise: return supervise(fb, axis, variant);
    case State::SendShift: return send_shift(fb, axis, variant);
    case State::VelocityRun:
      if constexpr (RunsVelocity<Fb>) return velocity_run(fb, axis, variant);
      return idle();
    case State::StopGenerator: return stop_generator(fb, axis, variant);
    case State::CouplingEnded: return end_with_coupling(fb, axis, variant);
    case State::AwaitIdle: return await_idle(fb, axis);
    case State::AwaitList: return await_list(fb, axis);
    default: return idle();
  }
}

/// The outputs that the skeleton does not know.
template <class Fb>
float& actual_shift(Fb& fb) {
  if constexpr (MakesZoneShift<Fb>) {
    return fb.ActualOffset;
  } else {
    return fb.ActualShift;
  }
}

template <class Fb>
void show_shift(Fb& fb) {
  actual_shift(fb) = 0;
  if (fb.Error) {
    fb.ShiftAttained = fb.ShiftStarted = false;
    fb.ValidLatch = fb.ShiftAttainedLatch = fb.ShiftStartedLatch = false;
    return;
  }
  fb.ShiftAttained = fb.ShiftAttainedLatch;
  fb.ShiftStarted = fb.ShiftStartedLatch;
  const McObj* axis = fb.Valid ? the_library.find(fb.StoredSlave.get()) : nullptr;
  if (axis != nullptr) {
    actual_shift(fb) = static_cast<float>(output_of(fb, *axis)) / static_cast<float>(fb.Factor);
  }
}

template <FbId id, class Fb>
void run(Fb& fb, const ShiftVariant& variant) {
  run_block(fb, shift_block<id>,
            [&](Fb& instance, McObj& axis) { return pass(instance, axis, variant); });
  show_shift(fb);
}

}  // namespace

void ShiftFunction(MC_QX_Offset_typ& fb, const ShiftVariant& variant) {
  if (variant.id == FbId::Offset) {
    run<FbId::Offset>(fb, variant);
  } else {
    run<FbId::QxPhasing>(fb, variant);
  }
}

void ShiftFunction(MC_QX_OffsetZone_typ& fb, const ShiftVariant& variant) {
  run<FbId::OffsetZone>(fb, variant);
}

}  // namespace kvx10::mc

void MC_QX_Offset(MC_QX_Offset_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) ShiftFunction(*fb, offset_shift);
}

void MC_QX_Phasing(MC_QX_Phasing_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) ShiftFunction(*fb, phase_shift);
}

void MC_QX_OffsetZone(MC_QX_OffsetZone_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) ShiftFunction(*fb, zone_shift);
}
