/*
 * Takes one drive through its start-up by a table of steps, run in order from the requested one to
 * the end. The first step that fails ends the run, and its error goes to the caller. A drive that
 * only has to be reconnected takes a shorter path outside the table. Both ways end by setting
 * phase Running.
 */
#include "network/startup/network_init.hpp"

#include <algorithm>

#include "network/download/download.hpp"
#include "network/hardware/hardware_info.hpp"
#include "network/services/data_block_modules.hpp"
#include "network/startup/boot_state.hpp"
#include "network/startup/cyclic_operation.hpp"
#include "network/startup/identification.hpp"
#include "network/startup/initial_parameters.hpp"
#include "network/startup/net_phase.hpp"
#include "network/startup/waits.hpp"

namespace kvx10::nc {
namespace {

Result<> read_boot_state(NcMod& mod) {
  // Forgets the state from an earlier initialisation before the drive is asked.
  mod.net.startup.boot_state = BootState::Unknown;
  return ReadBootStateStepFunction(mod);
}

Result<> reset(NcMod& mod) {
  delete_kvx_hw_inf_nc_mod(mod);
  if (const Result<> ready = TestKorvexResetAfterNcSysDL_NcMod(mod); !ready) return ready;

  // With this flag the boot state is only read; otherwise the drive is sent to its boot loader.
  const bool skip_reset = mod.list->flags.has(ManagerFlag::SkipSoftwareReset);
  if (!skip_reset) force_reset_if_configured(mod);
  const Result<> done = skip_reset
                            ? ReadBootStateStepFunction(mod)
                            : ChangeBootState(mod, BootState::BootLoader, BootChange::StartUp);
  if (!done) return done;
  mod.list->status.system_download = true;
  set_net_phase(mod, NetPhase::BootLoader);
  return {};
}

Result<> identify(NcMod& mod) {
  // A failed read of the identification block is no error yet: its result is dropped and the two
  // modules are read instead.
  if (!mod.is_real() || read_korvex_ident_data(mod)) return {};
  return identify_by_system_modules(mod);
}

Result<> download(NcMod& mod) {
  if (mod.is_real()) {
    // The boot loader comes before the operating system, and if it fails the latter is not
    // attempted.
    if (!sysmod_RPS_dl(*mod.list, boot_loader_software, &mod)) {
      return ErrorCode::BsLoaderDownloadFailedLogged;
    }
    if (!sysmod_RPS_dl(*mod.list, operating_system_software, &mod)) {
      return ErrorCode::SystemDownloadFailedLogged;
    }
  }
  return check_operating_system(mod);
}

Result<> start_system(NcMod& mod) {
  return ChangeBootState(mod, BootState::OperatingSystem, BootChange::StartUp);
}

Result<> start_cyclic_operation(NcMod& mod) {
  WaitPlkCycCommEnable({mod});
  if (const Result<> enabled = WaitNcSysParEnable(mod); !enabled) return enabled;
  set_net_phase(mod, NetPhase::StartingCyclicData);
  // Each call needs the success of the one before; the first error is kept and returned.
  Result<> started = NetworkInit_InitCyclicPlkOperation(mod);
  if (started) started = NetworkInit_InitKorvexDefaultValues(mod);
  if (started) NetworkInit_InitNcManDefaultValues(mod);
  return started;
}

Result<> synchronise(NcMod& mod) {
  WaitDriveSynchron({mod});
  return {};
}

Result<> send_initial_parameters(NcMod& mod) {
  set_net_phase(mod, NetPhase::InitialParameters);
  if (const Result<> blocks = transfer_dbl_mod_dat(mod); !blocks) return blocks;
  KvxParInit_transfer_par({mod});
  // The parameter transfer returns no result, so the step's outcome rests on this wait.
  return WaitNcSysParEnable(mod);
}

Result<> read_hardware_info(NcMod& mod) {
  set_net_phase(mod, NetPhase::HardwareInfo);
  KvxHwInfo_NcMod(mod);
  return {};
}

Result<> enter_operation(NcMod& mod) {
  set_net_phase(mod, NetPhase::Running);
  return {};
}

// Sends no reset, software or initial parameters, but reads the hardware information again.
Result<> reconnect(NcMod& mod) {
  WaitPlkCycCommEnable({mod});
  WaitDriveSynchron({mod});
  if (const Result<> enabled = WaitNcSysParEnable(mod); !enabled) return enabled;
  KvxHwInfo_NcMod(mod);
  return enter_operation(mod);
}

struct Step {
  InitStep number;
  Result<> (*run)(NcMod&);
};

// The order of the entries is the order of execution. Starting at Synchronise, for example, runs
// the steps 600, 700, 750 and 800 and leaves out the six before them.
constexpr Step steps[] = {
    {InitStep::ReadBootState, read_boot_state},
    {InitStep::Reset, reset},
    {InitStep::Identify, identify},
    {InitStep::Download, download},
    {InitStep::StartOperatingSystem, start_system},
    {InitStep::StartCyclicOperation, start_cyclic_operation},
    {InitStep::Synchronise, synchronise},
    {InitStep::InitialParameters, send_initial_parameters},
    {InitStep::HardwareInfo, read_hardware_info},
    {InitStep::Done, enter_operation},
};

Result<> run_steps(NcMod& mod, InitStep first) {
  // Reconnect has no entry here, which is why NetworkInit() handles it beforehand.
  const Step* step = std::ranges::find(steps, first, &Step::number);
  for (; step != std::end(steps); ++step) {
    // Noted before the step runs, so that after a failure it still names the step concerned.
    mod.net.startup.step = step->number;
    if (const Result<> done = step->run(mod); !done) return done;
  }
  return {};
}

}  // namespace

bool NetworkInit(NcMod& mod, ErrorRecord& error, InitStep first) {
  const Result<> outcome = first == InitStep::Reconnect ? reconnect(mod) : run_steps(mod, first);
  if (!outcome) error = outcome.error();
  return static_cast<bool>(outcome);
}

}  // namespace kvx10::nc
