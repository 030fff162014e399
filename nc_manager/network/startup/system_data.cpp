/*
 * Finds out the hardware and system modules of all participating drives in four passes, with
 * `uses_boot_cycle` carrying each drive from one to the next. The first pass starts the cyclic
 * slot where the boot loader may have one and sets the mark. The second tries the identification
 * block, and clears the mark where that succeeds. The third reads the drives still marked over
 * their cyclic slots, all side by side. Those that did not get ready for it keep the mark and are
 * read acyclically in the last pass, one after the other.
 */
#include "network/startup/system_data.hpp"

#include <utility>

#include "core/trace/net_trace.hpp"
#include "network/requests.hpp"
#include "network/startup/boot_cyc_sequence.hpp"
#include "network/startup/boot_state.hpp"
#include "network/startup/cyclic_operation.hpp"
#include "network/startup/identification.hpp"
#include "network/startup/net_phase.hpp"
#include "network/startup/waits.hpp"

namespace kvx10::nc {
namespace {

/// The node information of drives whose boot loader has no cyclic slot.
constexpr std::uint32_t no_node_information = 0;
constexpr std::uint32_t acyclic_boot_loader = 4553;

// The boot cycle needs request, response and status in the first channel's PDO mapping; if one of
// them has length 0, the drive is read acyclically.
bool may_have_boot_cycle(const NcMod& mod) {
  const Channel& first = mod.channels.front();
  const PdoMap& map = first.net.map;
  return mod.is_real() && !mod.list->flags.has(ManagerFlag::NoBootCycle) &&
         !is_one_of(mod.net.startup.node_information, no_node_information, acyclic_boot_loader) &&
         first.present && map.request.length != 0 && map.response.length != 0 &&
         map.status.length != 0;
}

Result<> BootCycPar_GetNcSysModDat_Enable_NcMod(NcMod& mod) {
  mod.net.startup.uses_boot_cycle = false;
  if (!may_have_boot_cycle(mod)) return {};
  WaitPlkCycCommEnable({mod});
  // Not an error: the drive stays unmarked and is read acyclically in the next pass.
  if (mod.net.startup.node_state != PlState::Operational) return {};

  // The boot cycle works through the first channel alone. How many channels the drive really has
  // is settled once its KORVEX ID is known.
  mod.cycle().channel_count = 1;
  const Result<> started = NetworkInit_InitCyclicPlkOperation(mod);
  mod.net.startup.uses_boot_cycle = static_cast<bool>(started);
  return started;
}

Result<> identify_acyclically(NcMod& mod) {
  const Result<> identified = identify_by_system_modules(mod);
  if (identified) mod.net.startup.step = InitStep::Download;
  return identified;
}

/// Leaves to the boot cycle the drives that need it.
Result<> GetNcSysModDat_Acyclic(NcMod& mod) {
  NcList& list = *mod.list;
  if (!list.flags.has(ManagerFlag::SkipSoftwareReset)) {
    if (const Result<> reset = test_boot_state(mod, BootState::BootLoader); !reset) return reset;
  }
  ModuleStartup& startup = mod.net.startup;
  startup.step = InitStep::Identify;
  list.status.system_download = true;
  set_net_phase(mod, NetPhase::BootLoader);
  set_global_net_phase(list, NetPhase::BootLoader);

  // Success clears the mark, so the later passes leave this drive out.
  if (!mod.is_real() || read_korvex_ident_data(mod)) {
    startup.uses_boot_cycle = false;
    return {};
  }
  // A marked drive returns success though it is not identified yet; its step stays at Identify
  // until a later pass has read it.
  return startup.uses_boot_cycle ? Result<>{} : identify_acyclically(mod);
}

/// Waits until the boot loader is synchronous and says that its cyclic slot may be used.
class BootCycleWait {
 public:
  // NeverReady means that time ran out and leaves the acyclic way open; Failed comes with a record
  // in error().
  enum class Outcome : std::uint8_t { Waiting, Ready, NeverReady, Failed };

  explicit BootCycleWait(NcMod& mod) : mod_{mod}, channel_{mod.channels.front()} {
    mod.net.startup.general_status = ModuleStartup::unknown_status;
  }

  // To be called until the outcome is no longer Waiting. `pending` tells whether a status request
  // is still to be answered or the next one is to be sent.
  Outcome BootCycPar_WaitDriveSynchron() {
    trace_cyclic_status();
    if (!is_synchronous(mod_)) {
      // An answer is no longer awaited once synchronism is lost; a new request follows when it is
      // back.
      channel_.cyclic.pending = false;
      return deadline_.passed() ? Outcome::NeverReady : Outcome::Waiting;
    }
    return channel_.cyclic.pending ? await_general_status() : ask();
  }

  const ErrorRecord& error() const { return error_; }

 private:
  void trace_cyclic_status() {
    const std::uint32_t status = channel_.from_drive.status;
    // Stores the new value and compares the old one, so only changes are traced: of 5, 5, 7 the
    // second 5 is left out.
    if (std::exchange(traced_status_, status) == status) return;
    write_status4B_net_trace(mod_, {}, 0, ParId::CyclicStatus, status);
  }

  Outcome ask() {
    // Clears the error of an unanswered attempt, which would otherwise be taken for the result of
    // this one.
    error_ = {};
    const bool sent = cyc_par_requ(mod_, error_, {.par_id = ParId::GeneralStatus, .silent = true});
    return sent ? Outcome::Waiting : Outcome::Failed;
  }

  Outcome await_general_status() {
    if (cyc_par_resp(mod_, error_, channel_.number) == Progress::Busy) return Outcome::Waiting;
    if (!error_.empty()) {
      const bool refused = channel_.cyclic.last_response != ParId::None;
      // A refusal is final, whereas a missing answer is asked for again until the deadline.
      return refused || deadline_.passed() ? Outcome::Failed : ask();
    }
    using namespace general_status;
    const auto status = load_le<std::uint32_t>(channel_.from_drive.response.data);
    note_general_status(mod_, status);
    // Needs `network_ready` set and `parameters_disabled` clear; with both set the masked value
    // differs from `network_ready` and the wait goes on.
    if ((status & (network_ready | parameters_disabled)) == network_ready) return Outcome::Ready;
    return deadline_.passed() ? Outcome::NeverReady : ask();
  }

  NcMod& mod_;
  Channel& channel_;
  Deadline deadline_{synchronisation_timeout};
  std::uint32_t traced_status_ = ModuleStartup::unknown_status;
  ErrorRecord error_;
};

/// Reads the data of both system modules over the cyclic slot. A drive that never gets ready for
/// that keeps its mark `uses_boot_cycle`.
class BootCycleRead {
 public:
  // Only queues the whole sequence; step() transfers it once the drive is ready. The two aborts
  // come first, to close blocks that an earlier transfer may have left open.
  explicit BootCycleRead(NcMod& mod) : mod_{mod}, wait_{mod}, sequence_{mod} {
    sequence_.write(ParId::AbortBlockWrite);
    sequence_.write(ParId::AbortBlockRead);
    add_module(ParId::BootLoaderModule, boot_loader_hardware_);
    add_module(ParId::OperatingSystemModule, system_hardware_);
  }

  Progress step() {
    using Outcome = BootCycleWait::Outcome;
    // The outcome is kept, so once the drive is ready later steps go straight to the transfer.
    if (readiness_ == Outcome::Waiting) readiness_ = wait_.BootCycPar_WaitDriveSynchron();
    if (readiness_ == Outcome::Waiting) return Progress::Busy;
    if (readiness_ == Outcome::Failed) drop_on_failure(mod_, wait_.error());
    // After NeverReady the mark is still set, which hands the drive to the last pass.
    if (readiness_ != Outcome::Ready) return Progress::Ended;

    if (sequence_.BootCycParTransfer() == Progress::Busy) return Progress::Busy;
    drop_on_failure(mod_, evaluate());
    return Progress::Ended;
  }

 private:
  // Queues the requests for one module. The variables named here are filled later, during the
  // transfer, and so have to last as long as the sequence.
  void add_module(ParId module, SysModHardware& hardware) {
    SysModData& data = system_module_data(mod_, module);
    data = {};
    sequence_.read(module, data.length);
    sequence_.read(ParId::ModuleVersion, data.version);
    sequence_.read(ParId::ModuleDate, data.date);
    sequence_.write(ParId::ModuleSection, std::uint32_t{description_section});
    sequence_.write(ParId::BlockReadOffset, SysModHardware::offset);
    if (module == ParId::BootLoaderModule)
      sequence_.read(ParId::ModuleSectionData, section_length_);
    sequence_.read(ParId::ReadSegment, hardware);
    // Only part of the block has been read, so it is closed before the next module is opened.
    sequence_.write(ParId::AbortBlockRead);
  }

  Result<> evaluate() {
    ModuleStartup& startup = mod_.net.startup;
    const ErrorRecord& error = sequence_.error();
    // A drive without an operating system is a valid result, not a failure. The boot loader was
    // queued first, so its data have already arrived when this refusal comes.
    if (is_refusal(error, ParId::OperatingSystemModule, ErrorCode::DataBlockNotAvailable)) {
      startup.operating_system.state = SysModData::State::Absent;
    } else if (error.empty()) {
      startup.operating_system.state = SysModData::State::Valid;
      trace_module_hardware(mod_, system_hardware_);
    } else {
      return error;
    }
    startup.boot_loader.state = SysModData::State::Valid;
    // Has to precede init_ncmod_max_channel(), which decides by the KORVEX ID.
    mod_.korvex_id = boot_loader_hardware_.hardware;
    startup.hardware_variant = boot_loader_hardware_.variant;
    startup.step = InitStep::Download;
    startup.uses_boot_cycle = false;
    init_ncmod_max_channel(mod_);
    return {};
  }

  NcMod& mod_;
  BootCycleWait wait_;
  BootCycleWait::Outcome readiness_ = BootCycleWait::Outcome::Waiting;
  BootCycSequence sequence_;
  SysModHardware boot_loader_hardware_;
  SysModHardware system_hardware_;
  std::uint32_t section_length_ = 0;
};

// Filters afresh at each call, so a drive whose mark was cleared in the meantime is no longer
// included.
Drives left_to_boot_cycle(NcList& list) {
  return drives_where(participants(list),
                      [](const NcMod& mod) { return mod.net.startup.uses_boot_cycle; });
}

}  // namespace

// The order of the passes matters: each relies on the marks that the one before has set or
// cleared.
void read_system_data_of_all_drives(NcList& list) {
  for_each_participant(list, BootCycPar_GetNcSysModDat_Enable_NcMod);
  for_each_participant(list, GetNcSysModDat_Acyclic);
  run_side_by_side<BootCycleRead>(left_to_boot_cycle(list));
  for (NcMod& mod : left_to_boot_cycle(list)) drop_on_failure(mod, identify_acyclically(mod));
}

}  // namespace kvx10::nc
