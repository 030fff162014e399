#include "frame/cycle/axis_init.hpp"

#include <algorithm>
#include <utility>

#include "frame/automat/writer.hpp"
#include "frame/block/limits.hpp"
#include "frame/block/ownership.hpp"
#include "frame/cycle/running_axis.hpp"
#include "frame/locks.hpp"
#include "frame/transfer/nc_action.hpp"
#include "frame/transfer/par_id_service.hpp"

namespace kvx10::mc {
namespace {

using enum InitState;

/// Has the drive report a cam's compensation that exceeds its limits as a warning.
constexpr std::uint32_t automat_message_mode = 2;
constexpr std::uint8_t ignore_software_ends = 1;

InitState lose_drive(McObj& axis) {
  axis.init.unowned_movement = UnownedMovement::Unchecked;
  axis.powered = false;
  axis.parameters.commanded_velocity = 0;
  axis.list.used_by_frame = false;
  if (axis.state != McAxisState::Uninitialised) axis.set_state(McAxisState::ErrorStop);
  return AwaitDrive;
}

/// Whoever held something before the drive went away has lost it.
void clear_locks(McObj& axis) {
  ChannelLocks& channel = axis.channel->locks;
  for (KeyedLock* lock :
       {&axis.list.lock, &axis.phase_shift.lock, &axis.offset_shift.lock, &axis.setup_semaphore,
        &axis.download_semaphore, &channel.cyclic_data, &channel.power_meter,
        &channel.velocity_control, &channel.send, &channel.receive, &channel.compensation_check,
        &channel.deviation_compensation}) {
    lock->clear();
  }
  // The axis's own lock is not among them: the hook that runs this holds it (see ownership.hpp).
  give_back(channel.dfb);
  axis.phase_shift.mode = axis.offset_shift.mode = 0;
  axis.nc_object->plcopen->stop = {};
}

InitState await_drive(McObj& axis) {
  const KVX10AXIS_typ& app = *axis.app;
  axis.init.done = false;
  axis.init.drive_restarted = app.network.system_started != 0;
  const bool ready = axis.network_up() && app.message.error_count == 0 &&
                     axis.channel->cyclic.state == CyclicState::Running;
  if (!ready) return AwaitDrive;

  const NcMod& drive = nc_mod_of(axis);
  axis.parameters.network_cycle_us = drive.network_cycle_us;
  axis.parameters.position_cycle_us = drive.network_cycle_us * drive.multiplex_factor;
  clear_locks(axis);
  if (axis.init.drive_restarted) {
    reload_automat_shadow(axis);
    axis.torque_shadows_stale = true;
  }
  ModuloInit(axis.modulo, app.monitor.position);
  axis.list.header.transferred = 1;  // A list that was lost with the drive counts as ended.
  return AcknowledgeRestart;
}

InitState acknowledge_restart(McObj& axis) {
  if (!axis.init.drive_restarted) return SendParameters;
  switch (McNcaction(axis.nc_object, actions::acknowledge_restart, FbId::InitFunction)) {
    case NcStatus::Ok: return AwaitAcknowledgement;
    case NcStatus::Busy: return AcknowledgeRestart;
    default: return RestartRefused;
  }
}

InitState send_parameters(McObj& axis) {
  const KVX10AXIS_typ& app = *axis.app;
  axis.saved_homing_mode = app.homing.mode;
  axis.saved_reference_pulse = app.homing.options.reference_pulse;
  axis.velocity_factor = static_cast<float>(app.basis.override.speed) / Override::full;
  axis.acceleration_factor = static_cast<float>(app.basis.override.acceleration) / Override::full;
  if (app.simulation.deployed_mode != 0) axis.channel->module->sizes = &software_drive_sizes;

  if (app.initialised != 0) return axis.init.parameters_taken ? WriteMessageMode : AwaitParameters;
  const bool accepted = send_action(axis, actions::global_init, FbId::InitFunction);
  return accepted ? AwaitParameters : SendParameters;
}

/// The drive now has the parameters of the axis structure.
void take_parameters(McObj& axis) {
  setPLCopenParameters(axis);
  take_limits(axis);
  take_basis_parameters(axis);
  if (axis.init.drive_restarted) axis.shadows = {};
  ModuloInit(axis.modulo, axis.app->monitor.position);
  axis.init.parameters_taken = true;
}

InitState await_parameters(McObj& axis) {
  if (axis.app->initialised == 0) {
    return axis.app->message.error_count != 0 ? give_up(axis, Failed) : AwaitParameters;
  }
  take_parameters(axis);
  return WriteMessageMode;
}

InitState write(McObj& axis, AxisPar par, std::int32_t value, InitState next) {
  if (axis.list.used_by_frame) return axis.init.state;
  store_le(axis.service_cell, 0, value);
  axis.list.used_by_frame = send_service(axis, actions::write_par_id, axis.par_id(par),
                                         &axis.service_cell, FbId::InitFunction);
  return axis.list.used_by_frame ? next : axis.init.state;
}

InitState await_echo(McObj& axis, InitState next, InitState failure) {
  const Transfer result = service_result(axis);
  if (result == Transfer::Running) return axis.init.state;
  axis.list.used_by_frame = false;
  return result == Transfer::Done ? next : give_up(axis, failure);
}

InitState write_period(McObj& axis) {
  if (axis.modulo.period == 0) return WriteSoftwareEndMode;
  return write(axis, AxisPar::PositionPeriod, axis.modulo.period, AwaitPeriod);
}

InitState write_software_end_mode(McObj& axis) {
  if (axis.modulo.period == 0 && !axis.is_virtual()) return Running;
  return write(axis, AxisPar::SoftwareEndMode, ignore_software_ends, AwaitSoftwareEndMode);
}

InitState await_software_end_mode(McObj& axis) {
  const InitState next = await_echo(axis, Running, SoftwareEndsFailed);
  if (next == Running) axis.parameters.software_end_mode = ignore_software_ends;
  return next;
}

/// The states that need the drive.
InitState step_with_drive(McObj& axis) {
  switch (axis.init.state) {
    case AcknowledgeRestart: return acknowledge_restart(axis);
    case AwaitAcknowledgement:
      return axis.app->network.system_started != 0 ? AwaitAcknowledgement : SendParameters;
    case SendParameters: return send_parameters(axis);
    case AwaitParameters: return await_parameters(axis);
    case WriteMessageMode:
      return write(axis, AxisPar::AutomatMessageMode, automat_message_mode, AwaitMessageMode);
    case AwaitMessageMode: return await_echo(axis, WritePeriod, Failed);
    case WritePeriod: return write_period(axis);
    case AwaitPeriod: return await_echo(axis, WriteSoftwareEndMode, Failed);
    case WriteSoftwareEndMode: return write_software_end_mode(axis);
    case AwaitSoftwareEndMode: return await_software_end_mode(axis);
    case Running: return follow_unreferenced_axis(axis);
    case Tracking: follow_referenced_axis(axis); return axis.init.state;
    default: return axis.init.state;
  }
}

/// A drive that kept moving while it was away is brought to rest as soon as it can be reached,
/// whatever state its initialisation is in. The axis stays in ErrorStop: `MC_Reset` waits for this.
void stop_unowned_movement(McObj& axis) {
  UnownedMovement& movement = axis.init.unowned_movement;
  if (movement == UnownedMovement::None || !axis.network_up()) return;
  if (!axis.is_moving()) {
    movement = UnownedMovement::None;
  } else if (movement == UnownedMovement::Unchecked &&
             send_stop(axis, StopMode::Configured, 0, FbId::InitFunction)) {
    movement = UnownedMovement::Stopping;
  }
}

/// Out of line: the states of the initialisation send actions and lists, and the cycle of an axis
/// that is only followed, which sends none, then needs fewer registers.
[[gnu::noinline]] InitState step(McObj& axis) {
  stop_unowned_movement(axis);
  if (axis.init.failed()) {
    if (axis.state != off_state(axis)) {
      if (axis.init.state != StructureInvalid) axis.set_state(McAxisState::ErrorStop);
      return axis.init.state;
    }
    // The application has reset the axis: both it and its channel get a new try.
    CyclicState& cyclic = axis.channel->cyclic.state;
    if (cyclic != CyclicState::Running) cyclic = CyclicState::AwaitNetwork;
    return await_drive(axis);
  }
  if (axis.init.state <= AwaitDrive) return await_drive(axis);
  return axis.network_up() ? step_with_drive(axis) : lose_drive(axis);
}

/// Nearly every axis in nearly every cycle: `step` comes to following it after its tests, which
/// these make in one go.
bool is_only_followed(const McObj& axis) {
  return axis.init.state == Tracking && axis.init.unowned_movement == UnownedMovement::None &&
         axis.network_up();
}

/// Until its drive has been identified, nobody knows whether an axis's channel exists. When the
/// drive's start-up ends without it, it never will.
InitState await_channel(McObj& axis) {
  const bool drive_is_starting = axis.app->network.phase != NetPhase::NotInitialised;
  const bool drive_was_starting = std::exchange(axis.init.drive_was_starting, drive_is_starting);
  if (drive_is_starting) return AwaitDrive;
  if (!drive_was_starting) return axis.init.state;
  axis.set_state(McAxisState::ErrorStop);
  return Failed;
}

/// A lock that a task left behind when it ended is given back once the drive has gone away, as
/// every other lock of the axis is then (`clear_locks`): the hook can then stop the axis with an
/// error and bring it up again with its drive.
void reclaim_abandoned_lock(McObj& axis) {
  if (axis.init.cycles_locked_out >= abandoned_lock_cycles && !axis.network_up()) {
    unlockMcObj(axis);
  }
}

}  // namespace

void run_deployed_axis(McObj& axis, const NcObj& object) {
  // A block that holds the lock is amidst a check and the write that rests on it: the axis is
  // followed in the next cycle, from what the drive still shows then.
  reclaim_abandoned_lock(axis);
  const McObjLock lock{axis};
  if (!lock) {
    if (axis.init.cycles_locked_out < abandoned_lock_cycles) ++axis.init.cycles_locked_out;
    return;
  }
  axis.init.cycles_locked_out = 0;
  axis.mend_shown_state();
  if (!object.channel_present) {
    axis.init.state = await_channel(axis);
  } else {
    axis.init.drive_was_starting = false;
    if (is_only_followed(axis)) {
      follow_referenced_axis(axis);
    } else {
      axis.init.state = step(axis);
    }
  }
}

}  // namespace kvx10::mc
