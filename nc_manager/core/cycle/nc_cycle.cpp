/*
 * Runs one cycle of the NC task in a fixed order: time keeping, the global state machine with the
 * drives, the library's hook, then software drive, simulation, cam transfer and safety logbook.
 * The `NcList` passed as the argument carries all state between the steps. The hook follows the
 * drives, so it sees the axis structures as this cycle has left them.
 */
#include "core/cycle/nc_cycle.hpp"

#include "core/cycle/global_state.hpp"
#include "core/cycle/safety_logbook.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"
#include "network/cam_transfer/cam_transfer.hpp"
#include "network/coupling/copy.hpp"

namespace kvx10::nc {
namespace {

namespace profiler {
constexpr std::uint32_t library = 0x8001;
constexpr std::uint32_t software_drive = 0x8002;
constexpr std::uint32_t simulation = 0x8003;
constexpr std::uint32_t safety_logbook = 0x8004;
}  // namespace profiler

/// Just under half the range of a time stamp, so that a reader can always tell which came first.
constexpr std::uint32_t longest_trace_gap_us = 0x7F00'0000;

void keep_time(NcList& list) {
  nw_coupling_timestamp_function(list, list.task_class, list.cycle_time_stamp_us);
  ++list.cycle_count;
  list.ticks = list.anchor->tick_counter;
  // The unsigned difference stays right when the time stamp wraps: from 0xFFFFFFF0 to 0x10 it is
  // 0x20. The gap allowed is about 35.5 minutes.
  if (list.net_trace.running() &&
      list.functions.time_stamp_us() - list.net_trace.last_time_us() > longest_trace_gap_us) {
    write_global_info_net_trace(list, nullptr, TraceInfo::KeepAlive);
  }
}

void call_library(NcList& list) {
  const auto function = list.begin_of_cycle.function;
  if (function == nullptr) return;
  list.functions.profiler_event(profiler::library);
  list.hook_running = true;
  function(list.begin_of_cycle.argument);
  list.hook_running = false;
}

void run_drive(const NcList& list, const GdvNcCfg& drive, std::uint32_t profiler_event) {
  if (drive.cyclic == nullptr || drive.task_class != list.task_class) return;
  list.functions.profiler_event(profiler_event);
  drive.cyclic();
}

}  // namespace

void nc_appl_task_TK_begin_funct(void* list_argument) {
  auto& list = *static_cast<NcList*>(list_argument);
  keep_time(list);
  // A broadcast download suspends the drives and the library, but not the steps below.
  if (!list.broadcast_download) {
    run_global_state(list);
    call_library(list);
  }
  run_drive(list, list.net.software.first, profiler::software_drive);
  run_drive(list, list.net.software.simulation, profiler::simulation);
  transfer_cam_parallel_control(list);
  if (list.safety_logbook.importing && list.state == GlobalState::Running) {
    list.functions.profiler_event(profiler::safety_logbook);
    poll_safety_logbook(list);
  }
}

}  // namespace kvx10::nc
