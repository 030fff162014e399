#include "coupling/gear_program.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "frame/movement/torque_drive.hpp"

namespace kvx10::mc {
namespace {

/// The compensation mode that brings the slave onto the ratio from the speed that it has.
constexpr std::uint8_t online_speed_compensation = 39;
/// Clears every signal.
constexpr std::uint8_t all_signals = 15;

enum GearState : std::uint8_t { Waiting = 0, Compensating = 1, Ratio = 2, Decoupling = 3 };

/// Takes the pending set at the transition.
constexpr std::uint32_t switch_point = 1;

constexpr AutEventType signal(GearSignal which) {
  return AutEventType::Signal1 + static_cast<unsigned>(std::countr_zero(to_underlying(which)));
}

constexpr AutSlot on_signal(GearSignal which, std::uint8_t next, std::uint32_t action) {
  return {.type = signal(which), .next_state = next, .action = action};
}

constexpr AutSlot at_end{.type = AutEventType::EndOfState,
                         .attribute = AutEventAttribute::WithEndOfState,
                         .next_state = Ratio};
constexpr AutSlot backwards_end{.type = AutEventType::EndOfStateBackwards, .next_state = Ratio};

// The event slots of each state, in slot order.
constexpr AutSlot waiting_slots[] = {
    on_signal(GearSignal::Ratio, Ratio, 0),
    {.type = AutEventType::EndOfState, .next_state = Compensating},
};
constexpr AutSlot compensating_slots[] = {at_end};
constexpr AutSlot ratio_slots[] = {
    on_signal(GearSignal::Compensate, Compensating, switch_point),
    backwards_end,
    on_signal(GearSignal::Ratio, Ratio, switch_point),
};
constexpr AutSlot decoupling_compensating_slots[] = {
    at_end,
    backwards_end,
    on_signal(GearSignal::Ratio, Ratio, switch_point),
    on_signal(GearSignal::Compensate, Compensating, switch_point),
    on_signal(GearSignal::Decouple, Decoupling, 0),
};
constexpr AutSlot decoupling_ratio_slots[] = {
    on_signal(GearSignal::Compensate, Compensating, switch_point),
    on_signal(GearSignal::Ratio, Ratio, switch_point),
    on_signal(GearSignal::Decouple, Decoupling, 0),
    backwards_end,
};
constexpr AutSlot decoupling_slots[] = {
    {.type = AutEventType::EndOfState,
     .attribute = AutEventAttribute::WithEndOfState,
     .next_state = automat_end},
    {.type = AutEventType::EndOfStateBackwards, .next_state = automat_end},
};

void write_slots(AutomatWriter& program, unsigned state, std::span<const AutSlot> slots) {
  for (unsigned slot = 0; slot < slots.size(); ++slot) program.event(state, slot, slots[slot]);
}

bool write_factors(AutomatWriter& program, unsigned state, GearFactors factors) {
  bool entered = program.state(state, AxisPar::AutomatMasterFactor, factors.master);
  entered |= program.state(state, AxisPar::AutomatSlaveFactor, factors.slave);
  return entered;
}

/// The ramps of a compensation; the state's `acceleration` is its limit in both phases' first.
bool write_ramps(AutomatWriter& program, unsigned state, float jolt_time, float acceleration) {
  bool entered = program.state(state, AxisPar::AutomatJoltTime, jolt_time);
  entered |= program.state(state, AxisPar::AutomatMaxSlaveAcceleration1, acceleration);
  return entered;
}

void write_compensation(AutomatWriter& program, unsigned state, GearFactors factors,
                        float jolt_time, float acceleration) {
  program.state(state, AxisPar::AutomatCamIndex, AutProfile::Standstill);
  write_factors(program, state, factors);
  program.compensation_mode(state, online_speed_compensation);
  write_ramps(program, state, jolt_time, acceleration);
  program.state(state, AxisPar::AutomatMinMasterDistance, 0);
}

/// The compensation mode that runs over given master and slave distances only.
constexpr std::uint8_t distance_compensation = 30;

}  // namespace

bool is_moving(const McObj& axis) { return !(std::fabs(axis.app->monitor.speed) < standing_speed); }

GearStart gear_start(const McObj* master_axis, const McObj& slave, bool ratio_at_once) {
  const bool master_moves = master_axis != nullptr && is_moving(*master_axis);
  GearStart start;
  if (master_moves || is_moving(slave)) start = {.relative_distance = -1, .state = Compensating};
  const bool both_stand = master_axis != nullptr && !master_moves && !is_moving(slave);
  if (ratio_at_once || both_stand) start.signal = GearSignal::Ratio;
  return start;
}

float max_master_speed_entry(const McObj* master_axis, float requested) {
  if (requested > standing_speed) return requested;
  // A master that runs backwards is as fast as one that runs forwards.
  const float master_speed =
      master_axis != nullptr ? std::fabs(master_axis->app->monitor.speed) : 0;
  return master_speed > standing_speed ? master_speed : standing_speed;
}

GearSignal change_signal(const McObj* master_axis, const McObj& slave) {
  const bool stands = master_axis != nullptr && !is_moving(*master_axis) && !is_moving(slave);
  return stands ? GearSignal::Ratio : GearSignal::Compensate;
}

void write_gear_program(AutomatWriter& program, McObj& slave, const GearProgram& gear,
                        const GearStart& start, bool decoupling) {
  if (decoupling) {
    program.begin_program(gear.fb, {Waiting, Compensating, Ratio, Decoupling},
                          AutFunctionMode::Coupling);
  } else {
    program.begin_program(gear.fb, {Waiting, Compensating, Ratio}, AutFunctionMode::Coupling);
  }
  program.global(AxisPar::AutomatMaster, gear.master);
  program.global(AxisPar::AutomatMaxMasterSpeed, gear.max_master_speed);
  program.global(AxisPar::AutomatStartDistance, start.relative_distance);
  program.global(AxisPar::AutomatStartState, start.state);
  write_slots(program, Waiting, waiting_slots);

  write_compensation(program, Compensating, gear.factors, gear.jolt_time, gear.acceleration);
  write_slots(
      program, Compensating,
      decoupling ? decoupling_compensating_slots : std::span<const AutSlot>{compensating_slots});
  program.state(Ratio, AxisPar::AutomatCamIndex, AutProfile::Linear);
  write_factors(program, Ratio, gear.factors);
  write_slots(program, Ratio,
              decoupling ? decoupling_ratio_slots : std::span<const AutSlot>{ratio_slots});
  if (decoupling) {
    write_compensation(program, Decoupling, {gear.factors.master, 0}, gear.jolt_time,
                       gear.deceleration);
    write_slots(program, Decoupling, decoupling_slots);
  }

  program.command(AxisPar::AutomatResetSignal, all_signals);
  if (start.signal != GearSignal::None) write_gear_signal(program, start.signal);
  leave_torque_mode(program.entries(), slave, gear.deceleration);
  program.command(AxisPar::AutomatCommand, AutCommand::Start);
}

bool write_gear_change(AutomatWriter& change, const GearProgram& gear, bool decoupling) {
  const std::size_t before = change.size();
  change.online_lock(AutLock::UntilSwitchPoint);
  bool entered = change.global(AxisPar::AutomatMaxMasterSpeed, gear.max_master_speed);
  entered |= write_factors(change, Compensating, gear.factors);
  entered |= write_ramps(change, Compensating, gear.jolt_time, gear.acceleration);
  entered |= write_factors(change, Ratio, gear.factors);
  if (decoupling) {
    entered |= change.state(Decoupling, AxisPar::AutomatMasterFactor, gear.factors.master);
    entered |= write_ramps(change, Decoupling, gear.jolt_time, gear.deceleration);
  }
  if (!entered) {
    change.withdraw_to(before);
    return false;
  }
  change.online_lock(AutLock::Open);
  return true;
}

void write_gear_signal(AutomatWriter& program, GearSignal signal) {
  program.command(AxisPar::AutomatSetSignal, signal);
}

void write_positioned_program(AutomatWriter& program, const GearProgram& gear,
                              const PositionedStart& start) {
  program.begin_program(gear.fb, {Waiting, Compensating, Ratio}, AutFunctionMode::Coupling);
  program.global(AxisPar::AutomatMaster, gear.master);
  program.global(AxisPar::AutomatStartPosition, start.start_position);
  program.global(AxisPar::AutomatStartInterval, start.start_interval);
  program.global(AxisPar::AutomatMaxMasterSpeed, gear.max_master_speed);
  program.event(Waiting, 0, {.type = AutEventType::Start, .next_state = Compensating});

  program.state(Compensating, AxisPar::AutomatCamIndex, AutProfile::Standstill);
  write_factors(program, Compensating, gear.factors);
  program.compensation_mode(Compensating, distance_compensation);
  program.state(Compensating, AxisPar::AutomatCompensationMasterDistance, start.master_distance);
  program.state(Compensating, AxisPar::AutomatCompensationSlaveDistance, start.slave_distance);
  program.state(Compensating, AxisPar::AutomatMaxSlaveSpeed, start.slave_speed);
  program.state(Compensating, AxisPar::AutomatMaxSlaveAcceleration1, gear.acceleration);
  program.state(Compensating, AxisPar::AutomatMaxSlaveAcceleration2, gear.acceleration);
  program.event(Compensating, 0, at_end);

  program.state(Ratio, AxisPar::AutomatCamIndex, AutProfile::Linear);
  write_factors(program, Ratio, gear.factors);
  program.event(Ratio, 0, backwards_end);
  program.command(AxisPar::AutomatCommand, AutCommand::Start);
}

std::int64_t slave_sync_distance(const McObj& slave, std::int32_t sync_position, SyncMode mode) {
  const std::int64_t period = slave.modulo.period;
  if (period == 0) return std::int64_t{sync_position} - slave.app->monitor.position;
  const std::int64_t difference = std::int64_t{sync_position} - slave.modulo.actual.in_period;
  switch (mode) {
    case SyncMode::ShortestWay: {
      std::int64_t shortest = difference;
      for (const std::int64_t candidate : {difference + period, difference - period}) {
        if (std::llabs(candidate) < std::llabs(shortest)) shortest = candidate;
      }
      return shortest;
    }
    case SyncMode::Positive: return difference < 0 ? difference + period : difference;
    case SyncMode::Negative: return difference > 0 ? difference - period : difference;
    default: return difference;
  }
}

}  // namespace kvx10::mc
