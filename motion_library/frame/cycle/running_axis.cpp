/*
 * Follows one axis per cycle from the position, speed and movement that the drive reports. Both
 * follow functions run watch_drive() first, which can force ErrorStop, then bring the position up
 * to date, and end with update_state(), so that the state is corrected with the drive's latest
 * stop already known. start_tracking() takes a referenced axis over into tracking, and the loss of
 * its homing sends it back. Until the axis is referenced, position_invalid holds the modulo
 * position where it is.
 */
#include "frame/cycle/running_axis.hpp"

#include "frame/block/fb_properties.hpp"
#include "frame/block/ownership.hpp"
#include "frame/position/endless.hpp"

namespace kvx10::mc {
namespace {

using enum McAxisState;

void watch_drive(McObj& axis) {
  const KVX10AXIS_typ& app = *axis.app;
  axis.parameters.actual_velocity = axis.modulo.to_units(app.monitor.speed);
  // Clearing `powered` makes the loss of power count in one cycle only, whereas a stop by the
  // drive sets ErrorStop again in each cycle that still reports it.
  const bool lost_power = axis.powered && !axis.controller_on();
  if (lost_power) axis.powered = false;
  if (lost_power || app.movement.detail == MovementDetail::StoppedByDrive) {
    axis.parameters.commanded_velocity = 0;
    axis.set_state(ErrorStop);
  }
}

void update_state(McObj& axis) {
  // A speed of 0 is not stored, so at standstill last_speed still tells how the axis moved last.
  if (axis.app->monitor.speed != 0) axis.last_speed = axis.app->monitor.speed;
  if (axis.app->nc_test.link.taken_over()) setAxisState(axis);
  if (axis.update_error) setAxisStateAfterUpdateError(axis);
}

bool is_homed(const McObj& axis) { return axis.app->homing.homed == 1 && axis.state != Homing; }

void start_tracking(McObj& axis) {
  const std::int32_t position = axis.app->monitor.position;
  // Homing with an endless position has put the period where the record says.
  const bool period_is_set = axis.homing_completed && axis.endless.record != nullptr &&
                             !axis.is_virtual() && !axis.is_simulated();
  if (!period_is_set) ModuloInit(axis.modulo, position);
  Modulo(axis.modulo, position);
  axis.homing_completed = false;
  axis.position_invalid = false;
  ++axis.rebases;
}

void abort_owner(McObj& axis) {
  // The numbers advance only if a block owned the axis, but the ids are cleared in both places in
  // either case.
  if (axis.owner.fb != FbId::None) {
    ++axis.owner.number;
    ++axis.last.number;
  }
  axis.owner.fb = axis.last.fb = FbId::None;
}

bool is_in_setup(const KVX10AXIS_typ& app) {
  using enum SetupMode;
  return is_one_of(app.setup.mode, Controller, InductionMotor, SynchronousMotor, MotorPhasing,
                   CurrentRipple);
}

McAxisState state_of_basis_movement(const McObj& axis) {
  const Movement& movement = axis.app->movement;
  // Halt is tested first and so wins over the other kinds. A movement of neither kind leaves the
  // state as it is.
  if (movement.detail == MovementDetail::Halt) return Halting;
  if (movement.is_discrete()) return DiscreteMotion;
  return movement.is_continuous() ? ContinuousMotion : axis.state;
}

/// A movement is left to the block that may have started it.
void follow_movement(McObj& axis) {
  const FbId owner = axis.owner.fb;
  const FbProperties& owned_by = properties_of(owner);
  switch (axis.app->movement.state) {
    case MovementState::Stop:
      if (axis.app->movement.detail != MovementDetail::StopCommand) break;
      // A block that stops by itself keeps both its state and its ownership.
      if (owned_by.stops_by_itself) break;
      axis.set_state(Stopping);
      abort_owner(axis);
      break;
    case MovementState::Basis:
      axis.set_state(state_of_basis_movement(axis));
      abort_owner(axis);
      break;
    case MovementState::None:
      // Without a movement, the axis comes to StandStill only if no block owns it, and an
      // ErrorStop is not ended here.
      if (owner != FbId::None || axis.state == ErrorStop) break;
      axis.set_state(StandStill);
      axis.parameters.commanded_velocity = 0;
      break;
    case MovementState::Homing:
      if (!owned_by.homes) axis.set_state(Homing);
      break;
    case MovementState::ByDrive:
      if (!owned_by.moves_on_events) axis.set_state(OtherMotion);
      break;
    default: break;
  }
}

/// Whether there is still something to correct in a later cycle.
bool correct_state(McObj& axis) {
  const bool moving = axis.is_moving();
  // Compared with the state on entry, before the switch may change it.
  const bool owner_keeps_it = properties_of(axis.owner.fb).corrected_while_owned == axis.state;
  switch (axis.state) {
    case DiscreteEventMove:
      if (moving) axis.set_state(DiscreteMotion);
      // The error stays set even if nothing moves yet. Once the axis moves it becomes
      // DiscreteMotion, later cycles wait there while it moves, and the cycle that finds it at
      // rest sets StandStill and ends the correction.
      return true;
    case DiscreteMotion:
    case CamApproach:
      if (!moving) axis.set_state(StandStill);
      return moving;
    case CamCoupled:
      if (!moving) axis.set_state(StandStill);
      return moving && owner_keeps_it;
    case ContinuousMotion: return owner_keeps_it;
    default: return false;
  }
}

}  // namespace

InitState follow_unreferenced_axis(McObj& axis) {
  axis.init.done = true;
  watch_drive(axis);
  if (axis.state == Uninitialised) axis.set_state(off_state(axis));

  if (axis.state == Homing) axis.position_invalid = true;
  if (!axis.position_invalid) Modulo(axis.modulo, axis.app->monitor.position);
  // This comes after the position update, so an axis that stops during a homing has its position
  // followed again only from the next cycle.
  if (is_one_of(axis.state, ErrorStop, Stopping)) axis.position_invalid = false;

  // A retained position must not be overwritten before a homing has restored it.
  const bool referenced =
      axis.homing_completed || (is_homed(axis) && axis.endless.record == nullptr);
  if (referenced) start_tracking(axis);
  update_state(axis);
  return referenced ? InitState::Tracking : InitState::Running;
}

void follow_referenced_axis(McObj& axis) {
  watch_drive(axis);
  if (is_homed(axis)) {
    Modulo(axis.modulo, axis.app->monitor.position);
    if (axis.endless_valid) update_endless_position(axis);
  } else {
    // The position then stays frozen until the axis is referenced again or enters ErrorStop or
    // Stopping.
    axis.position_invalid = true;
    axis.init.state = InitState::Running;
  }
  update_state(axis);
}

void setAxisState(McObj& axis) {
  // Setup goes before everything else. A virtual axis is followed even with its controller off,
  // and a real one without its controller becomes Disabled, unless it is in Homing or ErrorStop,
  // which must outlast the loss of power.
  if (is_in_setup(*axis.app)) {
    axis.set_state(Setup);
  } else if (axis.controller_on() || axis.is_virtual()) {
    follow_movement(axis);
  } else if (!is_one_of(axis.state, Homing, ErrorStop)) {
    axis.set_state(Disabled);
  }
}

void setAxisStateAfterUpdateError(McObj& axis) { axis.update_error = correct_state(axis); }

}  // namespace kvx10::mc
