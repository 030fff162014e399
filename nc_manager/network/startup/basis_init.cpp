#include "network/startup/basis_init.hpp"

#include <algorithm>
#include <utility>

#include "core/commands/reset.hpp"
#include "network/download/download.hpp"
#include "network/hardware/hardware_info.hpp"
#include "network/powerlink/nodes.hpp"
#include "network/services/data_block_modules.hpp"
#include "network/startup/boot_state.hpp"
#include "network/startup/cyclic_operation.hpp"
#include "network/startup/first_start.hpp"
#include "network/startup/identification.hpp"
#include "network/startup/initial_parameters.hpp"
#include "network/startup/net_phase.hpp"
#include "network/startup/system_data.hpp"
#include "network/startup/waits.hpp"

namespace kvx10::nc {
namespace {

using Participation = ModuleStartup::Participation;

constexpr Ticks pause_between_searches = ticks_of_seconds(5);

/// The init error of a drive whose objects have been told of the reason already.
constexpr ErrorRecord already_reported = error_of(ErrorCode::ResponseError);

void SetNetInitReachedStepAllNcMod(NcList& list, InitStep step) {
  for (NcMod& mod : participants(list)) mod.net.startup.step = step;
}

void enter_phase(NcList& list, InitStep step, NetPhase phase) {
  set_global_net_phase(list, phase);
  SetNetInitReachedStepAllNcMod(list, step);
  for (NcMod& mod : participants(list)) set_net_phase(mod, phase);
}

/// Reads the boot states; where the configuration says so, again and again until a drive answers.
void find_drives(NcList& list) {
  const bool insist = list.config.settings.init_mode == NetworkInitMode::WaitForDrives;
  set_global_net_phase(list, NetPhase::ReadingBootState);
  for (;;) {
    for (NcMod& mod : list.modules) {
      if (!mod.settings.basis_init_off) set_net_phase(mod, NetPhase::ReadingBootState);
    }
    const Drives asked = participants(list);
    ReadBootStateAllNcMod(asked);
    if (!insist || asked.empty() || !std::ranges::all_of(list.modules, has_failed)) return;
    nc_wait_ticks(pause_between_searches);
    for (NcMod& mod : asked) mod.init_error = {};
  }
}

void enter_boot_loaders(NcList& list) {
  SetNetInitReachedStepAllNcMod(list, InitStep::Reset);
  for_each_participant(list, TestKorvexResetAfterNcSysDL_NcMod);
  if (list.flags.has(ManagerFlag::SkipSoftwareReset)) return;
  for (NcMod& mod : participants(list)) force_reset_if_configured(mod);
  reset_drives(list, participants(list), BootChange::StartUp);
}

/// Gives up a drive that takes no part. One that waits for its node number stays as it is, and a
/// withdrawn one gets its phase in the epilogue.
void leave_behind(NcMod& mod) {
  ModuleStartup& startup = mod.net.startup;
  if (startup.keep_running) return;
  startup.boot_state = BootState::Unknown;
  if (!mod.settings.software_node_selection && !startup.withdrawn) {
    set_net_phase(mod, NetPhase::NotInitialised);
  }
}

/// A failure costs every drive its start, whichever of them was the cause.
bool download_system_software(NcList& list) {
  if (sysmod_RPS_dl(list, boot_loader_software) && sysmod_RPS_dl(list, operating_system_software)) {
    return true;
  }
  for (NcMod& mod : list.modules) mod.init_error = already_reported;
  return false;
}

void start_operating_systems(NcList& list) {
  constexpr BootState target = BootState::OperatingSystem;
  for_each_participant(list, check_operating_system);
  SetNetInitReachedStepAllNcMod(list, InitStep::StartOperatingSystem);

  set_global_net_phase(list, NetPhase::StartingSystem);
  if (!ChangeBootStateAllNcMod(participants(list), target, BootChange::StartUp).empty()) {
    ReadBootStateAllNcMod(participants(list));
  }
  for_each_participant(list, [](const NcMod& mod) { return test_boot_state(mod, target); });
  WaitPlkCycCommEnable(participants(list));
  WaitNcSysParEnableAllNcMod(list);
}

void start_cyclic_operation(NcList& list) {
  enter_phase(list, InitStep::StartCyclicOperation, NetPhase::StartingCyclicData);
  for_each_participant(list, NetworkInit_InitCyclicPlkOperation);
  for (NcMod& mod : participants(list)) NetworkInit_InitNcManDefaultValues(mod);
  SetNetInitReachedStepAllNcMod(list, InitStep::Synchronise);
  WaitDriveSynchron(participants(list));
  BootCycPar_InitKorvexDefaultValues_AllNcMod(list);
}

void send_initial_parameters(NcList& list) {
  enter_phase(list, InitStep::InitialParameters, NetPhase::InitialParameters);
  for_each_participant(list, transfer_dbl_mod_dat);
  KvxParInit_transfer_par(participants(list));
  WaitNcSysParEnableAllNcMod(list);
}

void enter_operation(NcList& list) {
  enter_phase(list, InitStep::HardwareInfo, NetPhase::HardwareInfo);
  KvxHwInfo_AllNcMod(list);
  for (NcMod& mod : list.modules) {
    if (takes_part(mod)) set_net_phase(mod, NetPhase::Running);
    if (mod.settings.basis_init_off) leave_behind(mod);
  }
}

Participation prepare(NcMod& mod, BasisInitKind kind) {
  if (!mod.pending_error.empty()) return Participation::Skipped;
  if (mod.settings.basis_init_off) return Participation::Skipped;
  if (kind != BasisInitKind::AllDrives && mod.is_running()) {
    mod.settings.basis_init_off = mod.net.startup.keep_running = true;
  }
  mod.init_error = {};
  mod.cycle().init_state = AutomaticInit::State::HandOver;
  mod.cycle().shown.phase = NetPhase::Waiting;
  NetworkInit_ResetUserStatusNcMod(mod);
  return Participation::TakesPart;
}

void hand_back(NcMod& mod) {
  if (std::exchange(mod.net.startup.keep_running, false)) {
    mod.settings.basis_init_off = false;
    set_net_phase(mod, NetPhase::Running);
  }
  mod.cycle().init_state = AutomaticInit::State::Begin;
  mod.cycle().init_request = AutomaticInit::Request::None;
  mod.automatic_init.delay_cycles = mod.cycles_per_half_second();
}

}  // namespace

bool BasisInitPrologue(NcMod& mod, BasisInitKind kind) {
  Participation& participation = mod.net.startup.participation;
  if (participation == Participation::NotPrepared) participation = prepare(mod, kind);
  return participation == Participation::TakesPart &&
         mod.cycle().init_state != AutomaticInit::State::HandedOver;
}

void BasisInitExecute(NcList& list, BasisInitKind kind) {
  if (kind == BasisInitKind::FirstStart) examine_controller(list);
  if (!list.status.startup_error.empty()) return;
  if (kind == BasisInitKind::FirstStart) bind_interfaces(list);
  if (kind == BasisInitKind::AllDrives) list.status.system_download = false;
  nc_net_GetPlActionIdentAllNcMod(list);
  nc_net_AcycOpenAllNcMod(list);

  find_drives(list);
  enter_boot_loaders(list);
  read_system_data_of_all_drives(list);
  for (NcMod& mod : list.modules) {
    if (!takes_part(mod)) leave_behind(mod);
  }
  if (!list.status.system_download || !download_system_software(list)) return;

  start_operating_systems(list);
  start_cyclic_operation(list);
  send_initial_parameters(list);
  enter_operation(list);
}

void BasisInitEpilogue(NcList& list, BasisInitKind kind) {
  for (NcMod& mod : list.modules) {
    ModuleStartup& startup = mod.net.startup;
    if (std::exchange(startup.withdrawn, false)) {
      mod.settings.basis_init_off = false;
      set_net_phase(mod, NetPhase::NotInitialised);
    }
    if (kind == BasisInitKind::FirstStart) continue;
    const Participation participation =
        std::exchange(startup.participation, Participation::NotPrepared);
    if (participation != Participation::Skipped) hand_back(mod);
    mod.automatic_init.running = false;  // The request for the repeat took it from every drive.
  }
}

bool withdraw_from_basis_init(NcMod& mod) {
  if (std::exchange(mod.net.startup.withdrawn, true)) return false;
  mod.settings.basis_init_off = true;
  return true;
}

}  // namespace kvx10::nc
