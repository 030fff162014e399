/*
 * Carries a change of phase through everything that depends on it. The action for the new phase
 * runs first and sets commands, channels and the state of the automatic initialisation; then the
 * phase is stored, and last it is copied into the application structures. Running and the two
 * phases without operation have actions of their own, while the others only withdraw the
 * initialised mark.
 */
#include "network/startup/net_phase.hpp"

#include "core/commands/reset.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

void enter_operation(NcMod& mod) {
  mod.cycle().shown = {.initialised = true, .phase = NetPhase::Running, .restart_detected = true};
  mod.operating_system_running = true;
  mod.net.startup.step = InitStep::Done;

  mod.cycle().init_state = AutomaticInit::State::Begin;
  mod.cycle().init_request = AutomaticInit::Request::None;
  AutomaticInit& automatic = mod.automatic_init;
  automatic.running = false;
  automatic.boot_state_read = IdleWork::NotPosted;
  automatic.delay_cycles = mod.cycles_per_half_second();

  // Objects on a channel that the drive lacks stay blocked.
  for (NcObj& object : mod.objects) {
    if (object.drive_channel().present) object.enable_commands();
  }
}

void leave_operation(NcMod& mod, NetPhase phase) {
  mod.cycle().shown = {.phase = phase};
  mod.operating_system_running = false;
  {
    // The idle task leaves operation too, while the NC task runs the channels of a module in phase
    // 0 or 1 and an action may queue a command on an object that stays enabled.
    const CriticalSection section{mod.list->locks.variables};
    for (Channel& channel : mod.channels) reset_command_channel(channel);
  }
  // Applies to the objects of absent channels too, unlike the enabling in enter_operation().
  for (NcObj& object : mod.objects) object.block_commands();
}

void wait_for_initialisation(NcMod& mod) {
  leave_operation(mod, NetPhase::Waiting);
  mod.automatic_init.running = true;
}

void give_up(NcMod& mod) {
  leave_operation(mod, NetPhase::NotInitialised);
  // Has to follow leave_operation(), which replaces the whole of `shown`.
  mod.cycle().shown.restart_detected =
      mod.settings.software_node_selection && mod.pending_error.empty();
  // Forgets the last traced values, so that the next ones count as changes and are traced again.
  mod.net.startup.node_state = ModuleStartup::unknown_node_state;
  mod.automatic_init.last_traced = AutomaticInit::State::NeverTraced;
  mod.automatic_init.running = false;
  mod.cycle().init_request = AutomaticInit::Request::None;

  // A commissioning tool may go on talking to a drive that is not initialised.
  for (NcObj& object : mod.objects) {
    // Also has to follow leave_operation(), which has just blocked every object.
    if (!object.flags.has(NcObjFlag::TestExclusive)) continue;
    object.enable_commands();
    object.blocked = object.enabled_by_link = true;
  }
}

// That a drive runs is shown by the NC task, together with the first status from it.

void show_in_axis(const NcMod& mod, KVX10AXIS_typ& axis) {
  NetworkStatus& shown = axis.network;
  shown.system_started = mod.net.startup.operating_system_started;
  if (!mod.is_running()) {
    shown.phase = mod.cycle().phase;
    shown.initialised = false;
  }
  // A virtual axis gets neither the restart mark nor the configuration and stage of the drive.
  if (axis.is_virtual()) return;

  if (!mod.is_running()) shown.restart_detected = mod.cycle().shown.restart_detected;
  if (mod.cycle().phase != NetPhase::NotInitialised)
    shown.configuration = mod.settings.configuration_word();
  shown.stage = to_underlying(mod.net.startup.step);
}

void show_in_module_part(ModuleStructure& structure, NetPhase phase) {
  if (phase == NetPhase::Running) return;
  structure.phase = phase;
  structure.network_initialised = false;
}

void show_phase(const NcMod& mod, const Channel& channel) {
  for (NcObj* object : channel.axes()) {
    if (channel.present) {
      show_in_axis(mod, object->axis());
    } else {
      // Without its channel an axis shows default values, whatever phase the drive is in.
      object->axis().network = {};
    }
  }
  show_in_module_part(channel.module_part->module_structure(),
                      channel.present ? mod.cycle().phase : NetPhase::NotInitialised);
}

}  // namespace

void set_net_phase(NcMod& mod, NetPhase phase) {
  trace_module_info(mod, TraceInfo::NetPhase, to_underlying(phase));
  switch (phase) {
    case NetPhase::Running: enter_operation(mod); break;
    case NetPhase::Waiting: wait_for_initialisation(mod); break;
    case NetPhase::NotInitialised: give_up(mod); break;
    // Phases on the way to operation leave commands and channels as they are.
    default: mod.cycle().shown.initialised = false; break;
  }
  // Stored before the loop, because show_phase() reads the phase from here.
  mod.cycle().phase = phase;
  for (const Channel& channel : mod.channels) show_phase(mod, channel);
}

void set_global_net_phase(NcList& list, NetPhase phase) {
  list.network_trace_structure.phase = phase;
}

}  // namespace kvx10::nc
