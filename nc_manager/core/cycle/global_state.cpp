#include "core/cycle/global_state.hpp"

#include "core/commands/trace_commands.hpp"
#include "core/cycle/automatic_init.hpp"
#include "core/cycle/module_cycle.hpp"
#include "core/errors/error_records.hpp"
#include "core/idle/messages.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"
#include "network/coupling/copy.hpp"
#include "network/net_cycle/net_cycle.hpp"
#include "network/startup/net_phase.hpp"
#include "services/services.hpp"

namespace kvx10::nc {
namespace {

constexpr BasisInitKind kind_of(GlobalState request) {
  switch (request) {
    case GlobalState::RepeatForMissingDrives: return BasisInitKind::MissingDrives;
    case GlobalState::RepeatForAllDrives: return BasisInitKind::AllDrives;
    default: return BasisInitKind::FirstStart;
  }
}

void post_basis_init(NcList& list) {
  const GlobalState request = list.state;
  // From the moment of the post the idle task may change the state.
  list.state = GlobalState::InitPosted;
  if (post(list, idle::BasisInit{kind_of(request)}) != platform::status::ok) list.state = request;
}

void report_init_error(NcMod& mod) {
  if (mod.cycle().phase != NetPhase::NotInitialised) set_net_phase(mod, NetPhase::NotInitialised);
  // A failed download has entered its own errors, and leaves only this mark.
  if (mod.init_error.number != ErrorCode::ResponseError) write_err_rec_all(mod, mod.init_error);
  write_ncman_err_net_trace(mod, error_of(ErrorCode::BasisInitAborted), NcObjectType::None, 0);
  mod.init_error = {};
}

void report_errors(NcList& list) {
  for (NcMod& mod : list.modules) {
    if (!mod.init_error.empty()) report_init_error(mod);
    mod.automatic_init.running = false;
  }
  list.state = GlobalState::VerifyingObjects;
}

void verify(NcObj& object) {
  if (!object.is_attached()) write_err_rec(object, error_of(ErrorCode::ObjectDataInvalid));
}

/// Keeps the records of the start-up from being overwritten, unless they fill half the ring.
void keep_startup_trace(NcList& list) {
  const TraceRing& ring = list.net_trace;
  const std::uint32_t index = ring.write_index() + 1;
  if (list.config.settings.trace_at_start && ring.start_index() == 0 && index <= ring.size() / 2) {
    set_net_trace_start_index(list, index);
  }
}

void verify_objects(NcList& list) {
  for (NcMod& mod : list.modules) {
    for (NcObj& object : mod.objects) verify(object);
  }
  verify(list.parameter_trace);
  keep_startup_trace(list);
  list.network_trace_structure.phase = NetPhase::Running;
  list.network_trace_structure.initialised = true;
  list.state = GlobalState::Running;
}

void prepare_repeat(NcList& list) {
  bool ready = true;
  for (NcMod& mod : list.modules) {
    if (BasisInitPrologue(mod, kind_of(list.requested_state))) ready = false;
  }
  if (ready) list.state = list.requested_state;
}

void serve(NcList& list, NcMod& mod) {
  // Only a real drive has a network cycle of its own (its installation enables no other), and the
  // kind spares the others a look at the network's record.
  const ModuleNetCyc& net_cyc = mod.net.net_cyc;
  if (mod.is_real() && net_cyc.runs_in(list.task_class)) NcNetCyc_NcMod_Funct(mod);
  if (mod.cycle().link_switches != 0) NcLink_switch(mod);
  TK_begin_net_init(mod);
  // In the phases between these the idle task has the drive.
  if (mod.is_running() || mod.is_down()) TK_begin(list, mod);
}

void serve_all(NcList& list) {
  nw_coupling_copy_function(list, list.task_class);
  call(list.tasks.of_class(list.task_class).installed, list.task_class);
  for (NcMod& mod : list.modules) serve(list, mod);
  mutrc_command_execute(list);
}

}  // namespace

void run_global_state(NcList& list) {
  // The state of nearly every cycle goes first.
  if (list.state == GlobalState::Running) {
    serve_all(list);
    return;
  }
  switch (list.state) {
    case GlobalState::FirstInit:
    case GlobalState::RepeatForMissingDrives:
    case GlobalState::RepeatForAllDrives: post_basis_init(list); break;
    case GlobalState::ReportingErrors: report_errors(list); break;
    case GlobalState::VerifyingObjects: verify_objects(list); break;
    case GlobalState::PreparingRepeat: prepare_repeat(list); [[fallthrough]];
    case GlobalState::Running: serve_all(list); break;
    case GlobalState::AwaitingRequest:
    case GlobalState::InitPosted:
    case GlobalState::InitRunning: break;
  }
}

}  // namespace kvx10::nc
