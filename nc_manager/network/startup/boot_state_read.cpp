#include "core/trace/net_trace.hpp"
#include "network/download/burn_status.hpp"
#include "network/polling.hpp"
#include "network/powerlink/node_state.hpp"
#include "network/requests.hpp"
#include "network/startup/boot_state.hpp"
#include "network/startup/node_selection.hpp"

namespace kvx10::nc {
namespace {

constexpr Ticks retry_pause = ticks_of_seconds(3);
constexpr Ticks poll_pause_for_one = ticks_of_ms(50);
constexpr Ticks poll_pause_for_all = ticks_of_ms(200);

/// Older stacks say "not configured" also of a node that is merely absent.
bool is_unknown_to_stack(const NcMod& mod, PlState state) {
  return state == PlState::NotConfigured && mod.list->net.powerlink.functions.plGetNodeInfo;
}

/// Waits for a node, asks for its boot state, and asks again after a failure while time remains.
class BootStateRead {
 public:
  explicit BootStateRead(NcMod& mod) : mod_{mod} {
    ModuleStartup& startup = mod.net.startup;
    startup.node_state = ModuleStartup::unknown_node_state;
    startup.boot_state = BootState::Unknown;
    startup.step = InitStep::ReadBootState;
  }

  Progress step() {
    switch (state_) {
      case State::AwaitNode: return await_node();
      case State::AwaitAnswer: return await_answer();
      case State::Pause: return pause();
    }
    return Progress::Ended;
  }

  const ErrorRecord& error() const { return error_; }

 private:
  enum class State : std::uint8_t { AwaitNode, AwaitAnswer, Pause };

  Progress await_node() {
    state_ = State::AwaitNode;
    const PlState node = get_plState_and_write_change_into_net_trace(mod_);
    if (allows_acyclic_traffic(node)) return ask();
    if (is_unknown_to_stack(mod_, node)) return fail(error_of(ErrorCode::NodeNotConfigured));
    if (is_one_of(node, PlState::Starting, PlState::Restarting)) deadline_.restart();
    if (!deadline_.passed()) return Progress::Busy;
    return fail(error_of(ErrorCode::AcyclicEnableTimeout, deadline_.seconds()));
  }

  Progress ask() {
    update_node_information(mod_);
    acyc_drop_stale_answer(mod_);
    ErrorRecord error;
    if (!acyc_requ(mod_, error, {RequestKind::Read, ParId::BootState})) return retry_later(error);
    state_ = State::AwaitAnswer;
    return Progress::Busy;
  }

  Progress await_answer() {
    ErrorRecord error;
    BootState answer{};
    if (acyc_resp(mod_, error, mutable_bytes_of(answer)) == Progress::Busy) return Progress::Busy;
    if (!error.empty()) return retry_later(error);

    // An answer from a node that has dropped out since may be from before its restart.
    if (!allows_acyclic_traffic(get_plState_and_write_change_into_net_trace(mod_))) {
      return await_node();
    }
    mod_.net.startup.boot_state = answer;
    return Progress::Ended;
  }

  Progress retry_later(const ErrorRecord& error) {
    if (deadline_.passed()) return fail(error);
    pause_.restart();
    state_ = State::Pause;
    return Progress::Busy;
  }

  Progress pause() {
    const PlState before = mod_.net.startup.node_state;
    const bool changed =
        mod_.is_real() && get_plState_and_write_change_into_net_trace(mod_) != before;
    return changed || pause_.passed() ? await_node() : Progress::Busy;
  }

  Progress fail(const ErrorRecord& error) {
    error_ = error;
    return Progress::Ended;
  }

  NcMod& mod_;
  State state_ = State::AwaitNode;
  Deadline deadline_{boot_timeout};
  Deadline pause_{retry_pause};
  ErrorRecord error_;
};

/// The read as a step of the basis initialisation.
class ParticipantRead {
 public:
  explicit ParticipantRead(NcMod& mod) : mod_{mod}, read_{mod} {}

  Progress step() {
    if (!takes_part(mod_)) {
      acyc_drop_stale_answer(mod_);
      return Progress::Ended;
    }
    const Progress progress = read_.step();
    drop_on_failure(mod_, read_.error());
    return progress;
  }

 private:
  NcMod& mod_;
  BootStateRead read_;
};

}  // namespace

Result<> ReadBootState_WithLoop(NcMod& mod) {
  BootStateRead read{mod};
  run_to_end(read, poll_pause_for_one);
  return read.error();
}

void ReadBootStateAllNcMod(const Drives& drives) {
  nc_wait_ticks(poll_pause_for_all);
  run_side_by_side<ParticipantRead>(drives_where(drives, takes_part), poll_pause_for_all);
}

Result<> ReadBootState_OneTime(NcMod& mod) {
  const auto answer = drive_read<BootState>(mod, ParId::BootState);
  if (answer) mod.net.startup.boot_state = *answer;
  return answer.error();
}

Result<> ReadBootStateStepFunction(NcMod& mod) {
  const PlIdent ident = mod.net.powerlink.ident;
  if (ident != PlIdent::None &&
      is_unknown_to_stack(mod, mod.list->net.powerlink.functions.plState(ident))) {
    return ErrorCode::NodeNotConfigured;
  }
  if (!mod.settings.software_node_selection) return ReadBootState_WithLoop(mod);

  const Result<> read = ReadBootState_OneTime(mod);
  return read.error().number == ErrorCode::AcyclicReadTimeout ? SelectSwNodeNr(mod) : read;
}

Result<> test_boot_state(const NcMod& mod, BootState expected) {
  const BootState actual = mod.net.startup.boot_state;
  if (actual == expected) return {};
  return error_of(expected == BootState::BootLoader ? ErrorCode::WrongBootStateAfterReset
                                                    : ErrorCode::WrongBootStateAfterStart,
                  to_underlying(actual));
}

Result<> TestKorvexResetAfterNcSysDL_NcMod(NcMod& mod) {
  const bool applies = !mod.list->config.settings.reset_after_download && mod.is_real() &&
                       takes_part(mod) && mod.net.startup.boot_state == BootState::BootLoader;
  if (!applies) return {};
  const auto status = drive_read<BurnStatus>(mod, ParId::BurnStatus);
  if (status && status->burnt()) return ErrorCode::ManualRestartNecessary;
  return status.error();
}

}  // namespace kvx10::nc
