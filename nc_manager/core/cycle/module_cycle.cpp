#include "core/cycle/module_cycle.hpp"

#include <utility>

#include "core/commands/module_commands.hpp"
#include "core/commands/queues.hpp"
#include "core/commands/reset.hpp"
#include "core/cycle/automatic_commands.hpp"
#include "core/cycle/axis_status.hpp"
#include "core/errors/error_records.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"
#include "network/startup/net_phase.hpp"

namespace kvx10::nc {
namespace {

void miss_frame(NcMod& mod) {
  CyclicDataWatchdog& watchdog = mod.watchdog;
  if (watchdog.tripped || mod.list->flags.has(ManagerFlag::NoCyclicDataWatchdog)) return;
  if (++watchdog.missed <= watchdog.limit || !mod.cycle().shown.initialised) return;

  write_err_rec_all(mod,
                    error_of(ErrorCode::CyclicDataTimeout, (watchdog.limit + 1) * mod.cycle_us));
  watchdog.tripped = true;
  ResetCommandNcMod(mod);
  set_net_phase(mod, NetPhase::NotInitialised);
}

/// Only a real drive's frames can fail to come. A software or a simulated drive always has new
/// data, and its watchdog, which only `miss_frame` counts or trips, stays clear without a look.
bool frame_has_arrived(NcMod& mod) {
  if (!mod.is_real()) return true;
  CyclicDataWatchdog& watchdog = mod.watchdog;
  if (std::exchange(watchdog.last_net_time_us, mod.net_time_us) == mod.net_time_us) {
    miss_frame(mod);
    return false;
  }
  watchdog.missed = 0;
  watchdog.tripped = false;
  return true;
}

/// The structures of a channel's axis and virtual axis, in the order of `Channel::axes()`.
using AxisStructures = std::array<KVX10AXIS_typ*, 2>;

/// A byte stored into a structure might be an object's own pointer to it, for all that the
/// compiler knows, so the channel's head looks each structure up once.
AxisStructures structures_of(ChannelAxes axes) { return {&axes.at(0).axis(), &axes.at(1).axis()}; }

void show_network_status(const Channel& channel, const AxisStructures& axes, UserStatus shown) {
  for (KVX10AXIS_typ* axis : axes) {
    show(axis->network.initialised, shown.initialised);
    show(axis->network.phase, shown.phase);
  }
  show(axes[0]->network.restart_detected, shown.restart_detected);
  ModuleStructure& part = *channel.module_structure;
  show(part.network_initialised, shown.initialised);
  show(part.phase, shown.phase);
}

void show_motion(Monitor& monitor, MonitorData::Motion motion) {
  show(monitor.position, motion.position);
  show(monitor.speed, motion.speed);
}

/// Returns whether the status word has changed.
bool take_frame(NcMod& mod, Channel& channel, const AxisStructures& axes) {
  show_motion(axes[0]->monitor, channel.from_drive.monitor.axis);
  show_motion(axes[1]->monitor, channel.from_drive.monitor.virtual_axis);

  const DriveStatus status{channel.from_drive.status};
  if (status == channel.received_status) return false;
  channel.received_status = status;
  channel.status.set(status);
  mod.cyclic_data[channel.number].status = status;
  write_status4B_net_trace(mod, NcObjectType::Axis, channel.number, ParId::CyclicStatus,
                           status.word);
  return true;
}

/// The per-object steps of an axis or a virtual axis.
void follow_axis(NcList& list, NcMod& mod, NcObj& object, AxisCycle& cycle, DriveStatus status,
                 const AxisSignals& signals, bool has_new_frame) {
  KVX10AXIS_typ& axis = object.axis();
  show_error_indicators(axis, signals);
  if (has_new_frame) follow_movement(object, cycle, axis, status, signals);
  if (mod.cycle().shown.initialised) queue_automatic_commands(mod, object, cycle, axis, signals);
  set_PLCopen_AxState(object, cycle, axis, list.library);
}

void TK_begin_channel(NcList& list, NcMod& mod, Channel& channel, bool has_new_frame) {
  const ChannelAxes axes = mod.axes_of(channel);
  const AxisStructures structures = structures_of(axes);
  show_network_status(channel, structures, mod.cycle().shown);
  const bool status_changed = has_new_frame && take_frame(mod, channel, structures);

  const CriticalSection section{list.locks.variables};
  run_command_queues(channel);
  if (status_changed) show_drive_signals(channel);
#pragma GCC unroll 2  // so that each axis's place in the channel is a constant offset
  for (std::size_t i = 0; i < channel.cycles.size(); ++i) {
    follow_axis(list, mod, axes.at(i), channel.cycles[i], channel.status.word(),
                channel.status.signals()[i], has_new_frame);
  }
  mod_command_execute(channel);
}

/// An object can be handed out before the drive has said how many channels it has.
void check_allocated_objects(NcMod& mod) {
  const CriticalSection section{mod.list->locks.variables};
  for (NcObj& object : mod.objects) {
    if (object.use != NcObj::Use::Allocated) continue;
    if (!object.drive_channel().present) {
      write_err_rec(object, error_of(ErrorCode::ChannelNumberTooHigh, mod.cycle().channel_count));
    }
    object.use = NcObj::Use::Checked;
  }
  mod.cycle().unchecked_objects = 0;
}

}  // namespace

void TK_begin(NcList& list, NcMod& mod) {
  const bool has_new_frame = frame_has_arrived(mod);
  for (std::size_t i = 0; i < mod.cycle().channel_count; ++i) {
    Channel& channel = mod.channels[i];
    if (channel.present) TK_begin_channel(list, mod, channel, has_new_frame);
  }
  if (mod.cycle().unchecked_objects != 0) check_allocated_objects(mod);
}

}  // namespace kvx10::nc
