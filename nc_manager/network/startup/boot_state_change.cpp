#include <algorithm>

#include "core/errors/error_records.hpp"
#include "network/polling.hpp"
#include "network/requests.hpp"
#include "network/startup/boot_state.hpp"
#include "network/startup/net_phase.hpp"
#include "network/startup/node_selection.hpp"

namespace kvx10::nc {
namespace {

constexpr Ticks pause_between_drives = ticks_of_ms(10);
constexpr Ticks recovery_pause = ticks_of_ms(500);

/// The command that takes a drive to a boot state.
struct BootCommand {
  BootState target;
  BootChange change;

  bool is_reset() const { return target == BootState::BootLoader; }

  bool is_needed_by(const NcMod& mod) const {
    return change == BootChange::AfterDownload || mod.net.startup.boot_state != target;
  }

  Result<> send_to(NcMod& mod) const {
    if (is_reset()) return drive_write(mod, ParId::SoftwareReset, Bytes{}, sent_once);
    return drive_write(mod, ParId::ChangeBootState, start_operating_system, sent_once);
  }

  void note_sent_to(NcMod& mod) const {
    if (!is_reset()) mod.net.startup.operating_system_started = true;
    if (change != BootChange::StartUp) return;
    set_net_phase(mod, is_reset() ? NetPhase::ResetSent : NetPhase::StartingSystem);
  }
};

bool may_restart_before_answering(const NcMod& mod) {
  return mod.is_real() && mod.net.powerlink.interface->protocol_version >= 2;
}

/// Sends a command to one drive after the other. With protocol version 1, a drive that restarts
/// cuts off those behind it in the line until it is back, so the line is best served from its end.
class BootCommandRound {
 public:
  explicit BootCommandRound(BootCommand command) : command_{command} {}

  Result<> send_to(NcMod& mod) {
    nc_wait_ticks(pause_between_drives);
    Result<> sent = command_.send_to(mod);
    if (!sent && may_restart_before_answering(mod)) {
      command_.note_sent_to(mod);
      return {};
    }
    if (!sent && last_changed_ != nullptr) sent = send_after_recovery(mod);
    if (!sent) return sent;

    command_.note_sent_to(mod);
    last_changed_ = &mod;
    recovery_.restart();
    return {};
  }

 private:
  Result<> send_after_recovery(NcMod& mod) {
    await_last_changed();
    const Result<> sent = command_.send_to(mod);
    if (sent && mod.node < last_changed_->node) report_delay(mod);
    return sent;
  }

  void await_last_changed() {
    Result<> read;
    const auto is_back = [&] {
      read = ReadBootState_OneTime(*last_changed_);
      return read || gave_up_;
    };
    if (!poll_until(recovery_, recovery_pause, is_back)) gave_up_ = true;
    last_changed_->init_error = read.error();
  }

  void report_delay(NcMod& mod) const {
    if (command_.change != BootChange::StartUp) return;
    if (!mod.list->config.settings.report_boot_delays) return;
    write_err_rec_all(mod, error_of(command_.is_reset() ? ErrorCode::DelayBeforeReset
                                                        : ErrorCode::DelayBeforeSystemStart));
  }

  BootCommand command_;
  NcMod* last_changed_ = nullptr;
  Deadline recovery_{boot_timeout};  ///< Counts from the last change.
  bool gave_up_ = false;             ///< Once a drive has stayed away, no other is waited for.
};

}  // namespace

Result<> ChangeBootState(NcMod& mod, BootState target, BootChange change) {
  const BootCommand command{target, change};
  if (!command.is_needed_by(mod)) return {};
  const Result<> sent = command.send_to(mod);
  if (!sent && !may_restart_before_answering(mod)) return sent;
  command.note_sent_to(mod);

  const Result<> read =
      mod.settings.software_node_selection ? SelectSwNodeNr(mod) : ReadBootState_WithLoop(mod);
  return read ? test_boot_state(mod, target) : read;
}

Drives ChangeBootStateAllNcMod(const Drives& drives, BootState target, BootChange change) {
  const BootCommand command{target, change};
  const Drives changed = drives_where(
      drives, [&](const NcMod& mod) { return takes_part(mod) && command.is_needed_by(mod); });
  BootCommandRound round{command};
  std::for_each(changed.rbegin(), changed.rend(),
                [&](NcMod& mod) { drop_on_failure(mod, round.send_to(mod)); });
  return changed;
}

void force_reset_if_configured(NcMod& mod) {
  BootState& state = mod.net.startup.boot_state;
  if (state == BootState::BootLoader && mod.list->flags.has(ManagerFlag::ForceSoftwareReset)) {
    state = BootState::ResetAgain;
  }
}

void reset_drives(NcList& list, const Drives& drives, BootChange change) {
  const Drives reset = ChangeBootStateAllNcMod(drives, BootState::BootLoader, change);
  if (reset.empty()) return;
  ReadBootStateAllNcMod(reset);
  ReadBootStateAllNcMod(
      drives_where(list.modules, [&](const NcMod& mod) { return !is_among(mod, reset); }));
}

}  // namespace kvx10::nc
