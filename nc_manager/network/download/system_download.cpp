#include "network/download/system_download.hpp"

#include "core/platform/log.hpp"
#include "network/download/burn_status.hpp"
#include "network/download/segments.hpp"
#include "network/polling.hpp"
#include "network/requests.hpp"
#include "network/startup/identification.hpp"
#include "network/startup/net_phase.hpp"

namespace kvx10::nc {
namespace {

constexpr Ticks burn_timeout = ticks_of_seconds(90);
constexpr Ticks burn_poll_pause = ticks_of_ms(500);

bool is_boot_loader(const SystemModule& module) {
  return module.par_id() == ParId::BootLoaderModule;
}

void await_outstanding_request(NcMod& mod) {
  ErrorRecord ignored;
  while (mod.acyclic.exchange.waiting && acyc_resp(mod, ignored) == Progress::Busy) {
    nc_wait_ticks(1);
  }
}

/// A boot loader with an even version is a release, which no older one replaces.
bool may_replace(const NcMod& mod, const SystemModule& part) {
  const std::uint16_t held = mod.net.startup.boot_loader.version;
  if (!is_boot_loader(part) || held % 2 != 0 || part.identity.version >= held) return true;
  for (const char* text : {"KORVEX NodeNr (see Bin.Data)", "Kvx10bsl version is too low",
                           "Transfer will not be executed"}) {
    log_warning(text, mod.node);
  }
  return false;
}

DownloadFailure open_for_writing(NcMod& mod, const SystemModule& part) {
  const BootState state = mod.net.startup.boot_state;
  if (state != BootState::BootLoader) {
    return download_error(ErrorCode::DownloadWrongBootState, mod, to_underlying(state));
  }
  return on_failure(drive_write(mod, part.par_id(), part.identity.length),
                    ErrorCode::DownloadOpenFailed, mod);
}

DownloadFailure await_burn(NcMod& mod, const Deadline& deadline) {
  for (;;) {
    const auto status = drive_read<BurnStatus>(mod, ParId::BurnStatus);
    if (!status) return on_failure(status.error(), ErrorCode::BurnStatusUnreadable, mod);
    if (status->failed()) return download_error(ErrorCode::BurnFailed, mod, status->value);
    if (deadline.passed()) return download_error(ErrorCode::BurnTimeout, mod, status->value);
    nc_wait_ticks(burn_poll_pause);
    if (status->burnt()) return std::nullopt;
  }
}

DownloadFailure verify(NcMod& mod, const SystemModule& module) {
  if (!read_korvex_ident_data(mod)) {
    const Result<> read = read_drv_sysmod_dat(mod, module.par_id());
    if (!read) return on_failure(read, ErrorCode::SystemModuleUnreadableAfterDownload, mod);
  }
  const SysModIdentity& held = system_module_data(mod, module.par_id());
  if (held == module.identity) return std::nullopt;
  return download_error(ErrorCode::SystemModuleDiffersAfterDownload, mod);
}

}  // namespace

SystemDownload::SystemDownload(NcList& list, NcMod* target)
    : list_{list},
      target_{target},
      concerned_{target != nullptr ? Drives{*target}
                                   : Drives{list.modules.begin(), list.modules.end()}} {}

DownloadFailure SystemDownload::run(std::span<const SystemModule> parts) {
  for (const SystemModule& part : parts) {
    if (const DownloadFailure failure = prepare(part)) return failure;
    if (const DownloadFailure failure = nc_bsdl_hw_execute(part)) {
      // The drives that are burning by now are still seen through.
      if (&part == &parts.back()) nc_bsdl_hw_completion();
      return failure;
    }
  }
  return nc_bsdl_hw_completion();
}

DownloadFailure SystemDownload::prepare(const SystemModule& part) {
  if (!is_one_of(part.par_id(), ParId::BootLoaderModule, ParId::OperatingSystemModule)) {
    return DownloadError{.number = ErrorCode::SystemModuleParIdInvalid,
                         .cause = {.info = to_underlying(part.par_id())}};
  }
  DownloadFailure failure = select_drives(part);
  if (failure || selected_.empty()) return failure;

  failure = reset_selected(BootChange::BeforeDownload, ErrorCode::ResetBeforeDownloadFailed);
  for (NcMod& mod : selected_) {
    if (!failure) failure = open_for_writing(mod, part);
  }
  if (!failure) announce(part);
  return failure;
}

DownloadFailure SystemDownload::select_drives(const SystemModule& part) {
  selected_.clear();
  for (NcMod& mod : concerned_) {
    ModuleStartup& startup = mod.net.startup;
    if (!mod.is_real() || startup.boot_state == BootState::Unknown) continue;
    const SysModData& held = system_module_data(mod, part.par_id());
    if (held.state == SysModData::State::NeverRead) {
      return download_error(ErrorCode::SystemModuleUnreadableAtInit, mod);
    }
    await_outstanding_request(mod);
    if (!part.fits(mod.korvex_id, startup.hardware_variant)) continue;
    if (!is_boot_loader(part)) startup.operating_system_found = true;
    if (part.identity == held) continue;

    if (target_ == nullptr && mod.settings.software_node_selection) {
      return download_error(ErrorCode::DownloadWithNodeSelect, mod);
    }
    if (!may_replace(mod, part)) continue;
    if (const DownloadFailure failure = select(mod)) return failure;
  }
  return std::nullopt;
}

DownloadFailure SystemDownload::select(NcMod& mod) {
  selected_.emplace_back(mod);
  mod.init_error = {};
  const Result<> closed = abort_drv_block_access(mod);
  if (!closed) return on_failure(closed, ErrorCode::DownloadAbortAccessFailed, mod);
  return on_failure(ReadBootState_OneTime(mod), ErrorCode::DownloadBootStateUnreadable, mod);
}

DownloadFailure SystemDownload::reset_selected(BootChange change, ErrorCode failed) {
  if (target_ != nullptr) {
    return on_failure(ChangeBootState(*target_, BootState::BootLoader, change), failed, *target_);
  }
  reset_drives(list_, selected_, change);
  for (const NcMod& mod : selected_) {
    if (!mod.init_error.empty()) return on_failure(mod.init_error, failed, mod);
  }
  return std::nullopt;
}

void SystemDownload::announce(const SystemModule& part) {
  const bool loader = is_boot_loader(part);
  const NetPhase own = loader ? NetPhase::BootLoaderDownload : NetPhase::SystemDownload;
  const NetPhase others =
      loader ? NetPhase::OthersBootLoaderDownload : NetPhase::OthersSystemDownload;
  if (target_ != nullptr) return set_net_phase(*target_, own);

  // A drive that has been left behind keeps its phase, as nothing would give it another.
  set_global_net_phase(list_, own);
  for (NcMod& mod : concerned_) {
    if (!takes_part(mod) && !mod.net.startup.keep_running) continue;
    set_net_phase(mod, is_among(mod, selected_) ? own : others);
  }
}

DownloadFailure SystemDownload::nc_bsdl_hw_execute(const SystemModule& part) {
  if (selected_.empty()) return std::nullopt;
  const bool may_broadcast =
      list_.config.settings.broadcast_download && target_ == nullptr && !is_boot_loader(part);
  auto broadcast = may_broadcast ? SegmentBroadcast::to(list_, selected_) : std::nullopt;
  if (auto failure = send_system_image(part.image, selected_, std::move(broadcast), concerned_)) {
    return failure;
  }
  for (NcMod& mod : selected_) {
    const Result<> burning = drive_write(mod, ParId::BurnModule);
    if (!burning) return on_failure(burning, ErrorCode::BurnCommandFailed, mod);
    // Where two parts fit a drive, it ends up with the later one.
    std::erase_if(burns_, [&](const Burn& burn) { return burn.drive == &mod; });
    burns_.push_back({&mod, &part});
  }
  return std::nullopt;
}

DownloadFailure SystemDownload::nc_bsdl_hw_completion() {
  if (burns_.empty()) return std::nullopt;
  selected_.clear();
  const Deadline deadline{burn_timeout};
  for (const Burn& burn : burns_) {
    selected_.emplace_back(*burn.drive);
    if (const DownloadFailure failure = await_burn(*burn.drive, deadline)) return failure;
  }
  if (!list_.config.settings.reset_after_download) {
    return DownloadError{ErrorCode::ManualRestartNecessary};
  }
  DownloadFailure failure =
      reset_selected(BootChange::AfterDownload, ErrorCode::ResetAfterDownloadFailed);
  for (const Burn& burn : burns_) {
    if (!failure) failure = verify(*burn.drive, *burn.module);
  }
  return failure;
}

}  // namespace kvx10::nc
