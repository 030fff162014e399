/*
 * Starts, stops and queries the initialisation of the network, for all drives through the network
 * trace object or for one through its real axis. An accepted start takes `automatic_init.running`
 * of each drive concerned and leaves it taken, which keeps a second start out. The handlers only
 * set states and requests or post to the idle task; the initialisation itself runs elsewhere. Some
 * queries return their value in place of a status.
 */
#include "core/actions/network_actions.hpp"

#include "core/cycle/automatic_init.hpp"
#include "core/errors/error_records.hpp"
#include "core/idle/messages.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

// Lies outside the range of a bus number, which has eight bits, so the two cannot be confused.
constexpr std::uint16_t no_interface_number = 0xFFFF;

NcStatus refuse_as_running(NcObj& object) {
  write_err_rec(object, error_of(ErrorCode::NetworkInitActive));
  return NcStatus::Refused;
}

void release(std::span<NcMod> modules) {
  for (NcMod& mod : modules) mod.automatic_init.running = false;
}

/// Takes all drives or none.
bool take_all_drives(NcList& list) {
  // If the drive with index 2 is already taken, first(2) gives back drives 0 and 1. The mark of
  // drive 2 belongs to the initialisation in progress and stays. This relies on `index` being the
  // position in the list.
  for (NcMod& mod : list.modules) {
    if (sem_alloc(mod.automatic_init.running, list.locks)) continue;
    release(list.modules.first(mod.index));
    return false;
  }
  return true;
}

NcStatus init_all_drives(NcObj& object, bool with_reset) {
  NcList& list = object.list();
  if (!take_all_drives(list)) return refuse_as_running(object);
  const bool is_first = list.state == GlobalState::AwaitingRequest;
  // Allowed only from AwaitingRequest, as the first start, or from Running, as a repeat. The
  // drives are already taken here, so a refusal has to give them back.
  if (!list.status.startup_error.empty() || (!is_first && list.state != GlobalState::Running)) {
    release(list.modules);
    return NcStatus::Refused;
  }

  list.network_trace_structure.phase = NetPhase::Waiting;
  list.network_trace_structure.initialised = false;
  for (NcMod& mod : list.modules) {
    // Nothing would ever take the mark away from a drive that cannot be initialised.
    if (mod.pending_error.empty()) SetAxObjectUserStatus_NETPHASE_INIT_STARTED(mod);
  }
  // Tells a repeat whether it concerns all drives or just the missing ones.
  list.requested_state =
      with_reset ? GlobalState::RepeatForAllDrives : GlobalState::RepeatForMissingDrives;
  list.state = is_first ? GlobalState::FirstInit : GlobalState::PreparingRepeat;
  return NcStatus::Ok;
}

NcStatus init_one_drive(NcObj& axis, bool with_reset) {
  NcMod& mod = axis.mod();
  // A single drive cannot be started before the network as a whole has been asked for.
  if (!mod.pending_error.empty() || mod.list->state == GlobalState::AwaitingRequest) {
    return NcStatus::NotReady;
  }
  if (!sem_alloc(mod.automatic_init.running, mod.list->locks)) return refuse_as_running(axis);
  SetAxObjectUserStatus_NETPHASE_INIT_STARTED(mod);
  // The option is set before the request is raised, so that the request is complete when it
  // becomes visible.
  mod.automatic_init.with_reset = with_reset;
  mod.cycle().init_request = AutomaticInit::Request::New;
  return NcStatus::Ok;
}

// The object decides the scope. A virtual axis, which has no drive to initialise, is told
// InvalidSubject.
Verdict init_network(const ActionCall& call) {
  const bool with_reset = call.action == actions::reset_and_init_network;
  if (call.object.type == NcObjectType::NetworkTrace)
    return init_all_drives(call.object, with_reset);
  return call.object.is_real_axis() ? init_one_drive(call.object, with_reset)
                                    : NcStatus::InvalidSubject;
}

Verdict stop_network_init(const ActionCall& call) {
  NcMod& mod = call.object.mod();
  withdraw_from_basis_init(mod);
  // The displayed phase falls back only while the network is uninitialised and the drive has not
  // got past reading the boot state. The comparison depends on the order of the NetPhase values.
  if (!mod.list->network_trace_structure.initialised &&
      mod.cycle().phase <= NetPhase::ReadingBootState) {
    call.object.axis().network.phase = NetPhase::NotInitialised;
    write_info_net_trace(call.object, TraceInfo::NetPhase, {});
  }
  return NcStatus::Ok;
}

// Has an effect only while the first request is awaited. In any other state it answers Ok and
// changes nothing, so repeating it does no harm.
Verdict begin_network_init(const ActionCall& call) {
  NcList& list = call.object.list();
  if (list.state == GlobalState::AwaitingRequest) list.state = GlobalState::FirstInit;
  return NcStatus::Ok;
}

Verdict read_hardware_info(const ActionCall& call) {
  return NcStatus{post(call.object.list(), idle::ReadHardwareInfo{})};
}

Verdict switch_test_mode(const ActionCall& call) {
  // The mark belongs to the drive, so it holds for all objects of that drive.
  call.object.mod().under_test = call.action.action == Action::TestOn;
  return NcStatus::Ok;
}

Verdict release_object(const ActionCall& call) {
  call.object.command.busy = false;
  return NcStatus::Ok;
}

Verdict copy_interface_name(const ActionCall& call) {
  set_text(call.object.axis().service.text, call.object.mod().interface().name);
  return NcStatus::Ok;
}

// The task class itself is the answer, converted to NcStatus, so callers must not read a nonzero
// value as a refusal. Real drives share the list's class; others have their own.
Verdict tell_task_class(const ActionCall& call) {
  const NcMod& mod = call.object.mod();
  return NcStatus{mod.is_real() ? mod.list->task_class : mod.software_task_class};
}

Verdict tell_interface_number(const ActionCall& call) {
  const NcMod& mod = call.object.mod();
  if (!mod.is_real()) return NcStatus{no_interface_number};
  const PlkIfRecord* interface = mod.net.powerlink.interface;
  // A real drive without an interface record reports 0.
  return NcStatus{interface != nullptr ? interface->bus_number : std::uint8_t{0}};
}

constexpr ActionRow rows[] = {
    {actions::init_network, init_network},
    {actions::reset_and_init_network, init_network},
    {actions::stop_network_init, stop_network_init, For::RealAxis},
    {actions::begin_network_init, begin_network_init},
    {actions::read_hardware_info, read_hardware_info},
    {{Subject::Network, Action::TestOn}, switch_test_mode},
    {{Subject::Network, Action::TestOff}, switch_test_mode},
    {{Subject::Network, Action::Release}, release_object},
    {{Subject::Network, Action::InterfaceName}, copy_interface_name, For::Axes},
    {actions::serving_task_class, tell_task_class, For::Axes, NcStatus::InvalidObjectType},
    {actions::interface_number, tell_interface_number, For::Axes, NcStatus::InvalidObjectType},
};

}  // namespace

Verdict serve_network_action(const ActionCall& call) { return serve(rows, call.action, call); }

}  // namespace kvx10::nc
