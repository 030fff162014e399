/*
 * Steps each drive through a state machine, one state per cycle, that looks for the node, has its
 * boot state read and posts an initialisation from a fitting step. The reading and the
 * initialisation are messages to the idle task, whose progress comes back through
 * `boot_state_read`, `boot_state` and `running` in `mod.automatic_init`. An action enters through
 * `init_request`, which sends the machine back to `Begin` from whatever state it is in. States
 * from `HandOver` on form a chain of their own that ends in `HandedOver`.
 */
#include "core/cycle/automatic_init.hpp"

#include <cstdlib>

#include "core/commands/reset.hpp"
#include "core/idle/messages.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"
#include "network/powerlink/node_state.hpp"
#include "network/startup/net_phase.hpp"

namespace kvx10::nc {
namespace {

using State = AutomaticInit::State;
using Request = AutomaticInit::Request;

/// A state and the one that only waits for its outcome count as one in the network trace.
constexpr int smallest_traced_change = 11;

bool is_requested(const NcMod& mod) { return mod.cycle().init_request != Request::None; }

bool node_is_there(NcMod& mod) {
  return allows_acyclic_traffic(get_plState_and_write_change_into_net_trace(mod));
}

void stop_operation(NcMod& mod) {
  ResetCommandNcMod(mod);
  set_net_phase(mod, NetPhase::Waiting);
}

// The delay counts calls of `await_node`: with 0 the node is looked for on the first one.
State look_for_node(NcMod& mod, std::uint32_t after_cycles) {
  mod.automatic_init.delay_cycles = after_cycles;
  return State::AwaitNode;
}

State init_from(NcMod& mod, InitStep step) {
  mod.automatic_init.first_step = step;
  return State::PostInit;
}

// `was_running` has to be noted before `stop_operation` sets the phase to `Waiting`, because
// `begin` uses it to choose the first step.
void take_request(NcMod& mod) {
  mod.automatic_init.was_running = mod.is_running();
  stop_operation(mod);
  mod.cycle().init_state = State::Begin;
  mod.cycle().init_request = Request::Taken;
}

State begin(NcMod& mod) {
  const AutomaticInit& init = mod.automatic_init;
  // Goes no further while `TestCommandNcMod` still answers true after the reset of the commands.
  // An unrequested start then waits half a second before it looks for the node, a requested one
  // does not.
  if (TestCommandNcMod(mod)) return State::Begin;
  if (!is_requested(mod)) return look_for_node(mod, mod.cycles_per_half_second());
  if (init.with_reset) return init_from(mod, InitStep::ReadBootState);
  return init.was_running ? init_from(mod, InitStep::Done) : look_for_node(mod, 0);
}

State await_node(NcMod& mod) {
  AutomaticInit& init = mod.automatic_init;
  if (init.delay_cycles > 0) {
    --init.delay_cycles;
    return State::AwaitNode;
  }
  if (!node_is_there(mod)) {
    // A request runs into the initialisation's own time-out, which tells the caller what is wrong.
    return is_requested(mod) ? init_from(mod, InitStep::ReadBootState) : State::AwaitNode;
  }
  // Marked before the post, since the idle task may take up the message at once and a later mark
  // could overwrite its `Ended`. If the post fails, the state stays `AwaitNode` and the next cycle
  // tries again.
  init.boot_state_read = IdleWork::Posted;
  const bool posted = post(*mod.list, idle::ReadBootState{&mod}) == platform::status::ok;
  return posted ? State::AwaitBootState : State::AwaitNode;
}

void show_restart(NcMod& mod) {
  mod.cycle().shown.restart_detected = true;
  // The cycle serves no channel of a drive that has never been identified.
  if (mod.cycle().channel_count != 0) return;
  // With channels in service, the module cycle copies the mark from `shown` into the axes; without
  // them it has to be written here.
  for (Channel& channel : mod.channels) channel.axis->axis().network.restart_detected = true;
}

State await_boot_state(NcMod& mod) {
  const AutomaticInit& init = mod.automatic_init;
  if (init.boot_state_read != IdleWork::Ended) return State::AwaitBootState;
  // Without a request an unreadable boot state only means another try in half a second. With one,
  // the initialisation is started all the same, so that the caller gets an outcome.
  if (init.boot_state == BootState::Unknown) {
    return is_requested(mod) ? init_from(mod, InitStep::ReadBootState)
                             : look_for_node(mod, mod.cycles_per_half_second());
  }
  mod.net.startup.boot_state = init.boot_state;
  if (!init.running) show_restart(mod);
  mod.list->status.system_download = true;
  return State::ChooseStep;
}

/// A drive that still runs its operating system has kept what it was sent.
InitStep step_to_resume_at(ModuleStartup& startup) {
  // With the operating system running, a finished start-up needs only `Reconnect`, and one that
  // broke off before `StartCyclicOperation` begins again with `Reset`. From that step on it
  // resumes where it stopped. The other boot states also set back the recorded step.
  switch (startup.boot_state) {
    case BootState::OperatingSystem:
      if (startup.step == InitStep::Done) return InitStep::Reconnect;
      return startup.step < InitStep::StartCyclicOperation ? InitStep::Reset : startup.step;
    case BootState::BootLoader: startup.step = InitStep::Reset; return InitStep::Identify;
    default: startup.step = InitStep::ReadBootState; return InitStep::ReadBootState;
  }
}

State choose_step(NcMod& mod) {
  const InitStep step = step_to_resume_at(mod.net.startup);
  // `Reconnect` goes ahead even with the automatic initialisation switched off. With it off and no
  // request, a drive found in its boot loader yields `Identify`, is left alone and goes to
  // `AwaitNodeLoss`.
  const bool is_wanted =
      !mod.settings.automatic_init_off || is_requested(mod) || step == InitStep::Reconnect;
  return is_wanted ? init_from(mod, step) : State::AwaitNodeLoss;
}

State post_init(NcMod& mod) {
  const AutomaticInit& init = mod.automatic_init;
  // Without a request, a running initialisation is waited for; a request posts its message
  // regardless.
  if (init.running && !is_requested(mod)) return State::PostInit;
  if (post(*mod.list, idle::NetworkInit{&mod, init.first_step}) != platform::status::ok) {
    return State::PostInit;
  }
  // `Reconnect` and `Done` leave out the reset of the user status.
  if (!is_one_of(init.first_step, InitStep::Reconnect, InitStep::Done)) {
    NetworkInit_ResetUserStatusNcMod(mod);
  }
  set_net_phase(mod, NetPhase::Waiting);
  return State::AwaitInit;
}

State await_init(NcMod& mod) {
  AutomaticInit& init = mod.automatic_init;
  if (init.running) return State::AwaitInit;
  init.boot_state_read = IdleWork::NotPosted;
  return State::Begin;
}

State await_node_loss(NcMod& mod) {
  // With node selection by software the loss of the node does not end this state; only a new
  // request does, through `take_request`.
  if (node_is_there(mod) || mod.settings.software_node_selection) return State::AwaitNodeLoss;
  mod.cycle().shown.restart_detected = false;
  return look_for_node(mod, 0);
}

State TcNetInitFunction(NcMod& mod) {
  switch (mod.cycle().init_state) {
    case State::Begin: return begin(mod);
    case State::AwaitNode: return await_node(mod);
    case State::AwaitBootState: return await_boot_state(mod);
    case State::ChooseStep: return choose_step(mod);
    case State::PostInit: return post_init(mod);
    case State::AwaitInit: return await_init(mod);
    case State::AwaitNodeLoss: return await_node_loss(mod);
    case State::HandOver: stop_operation(mod); return State::AwaitCommands;
    case State::AwaitCommands:
      return TestCommandNcMod(mod) ? State::AwaitCommands : State::HandedOver;
    default: return State::HandedOver;
  }
}

void trace_state(NcMod& mod) {
  const State state = mod.cycle().init_state;
  State& last_traced = mod.automatic_init.last_traced;
  // Compared with the state of the previous call, not with the last one recorded, so small steps
  // do not add up: two changes of 6 each leave no record, one of 12 does.
  const int change = to_underlying(state) - to_underlying(last_traced);
  last_traced = state;
  if (std::abs(change) >= smallest_traced_change) {
    trace_module_info(mod, TraceInfo::AutomaticInitState, to_underlying(state));
  }
}

}  // namespace

void TK_begin_net_init(NcMod& mod) {
  DriveCycle& drive = mod.cycle();
  // States from `HandOver` on are served whatever the module's phase, since `stop_operation` sets
  // it to `Waiting` on the way. A pending error holds up everything here, a new request included,
  // until it is cleared.
  const bool has_work =
      mod.is_down() || drive.init_request == Request::New || drive.init_state >= State::HandOver;
  if (!has_work || !mod.pending_error.empty()) return;

  trace_state(mod);
  if (drive.init_request == Request::New) take_request(mod);
  drive.init_state = TcNetInitFunction(mod);
}

void SetAxObjectUserStatus_NETPHASE_INIT_STARTED(NcMod& mod) {
  // Replaces the whole record, so that the next cycle of the module does not copy old values back
  // into the axes.
  mod.cycle().shown = {.phase = NetPhase::Waiting};
  for (const Channel& channel : mod.channels) {
    if (!channel.present) continue;
    NetworkStatus& network = channel.axis->axis().network;
    network.initialised = network.restart_detected = false;
    network.phase = NetPhase::Waiting;
  }
}

}  // namespace kvx10::nc
