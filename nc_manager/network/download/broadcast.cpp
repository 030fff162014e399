#include "network/download/broadcast.hpp"

#include <algorithm>

#include "core/platform/log.hpp"
#include "core/trace/net_trace.hpp"
#include "network/polling.hpp"
#include "network/startup/identification.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint16_t last_version_without_broadcast = 0x230F;

/// The time that a drive needs for a segment, from one frame to the next and from a frame's
/// departure. A bus whose cycle is no shorter than the first gives it that by itself.
constexpr std::uint32_t min_request_gap_us = 800;
constexpr std::uint32_t settle_time_us = 400;

bool ncsys_dl_broadcast_ok(const NcMod& mod) {
  const ModuleStartup& startup = mod.net.startup;
  const SysModData& software =
      startup.operating_system.is_valid() ? startup.operating_system : startup.boot_loader;
  return mod.korvex_id != korvex_ids::first_generation && software.is_valid() &&
         software.version > last_version_without_broadcast &&
         mod.net.powerlink.interface->broadcast_owner != nullptr;
}

bool all_can_listen(NcList& list, const Drives& drives) {
  bool all = true;
  for (NcMod& mod : drives) {
    const bool can = ncsys_dl_broadcast_ok(mod);
    trace_module_info(mod, TraceInfo::BroadcastDownloadPossible, can);
    all = all && can;
  }
  trace_global_info(list, TraceInfo::BroadcastDownloadPossible, all);
  return all;
}

}  // namespace

std::optional<SegmentBroadcast> SegmentBroadcast::to(NcList& list, const Drives& drives) {
  if (!all_can_listen(list, drives)) return std::nullopt;
  if (!list.functions.siosGetTimeUsec) {
    log_warning("siosGetTimeUsec() not available: NCSYS_DL_BROADCAST = 0");
    trace_global_info(list, TraceInfo::BroadcastDownloadPossible, false);
    return std::nullopt;
  }
  SegmentBroadcast broadcast{list};
  for (const NcMod& mod : drives) broadcast.add(*mod.net.powerlink.interface);
  return broadcast;
}

void SegmentBroadcast::add(PlkIfRecord& interface) {
  if (std::ranges::count(buses_, &interface, &Bus::interface) == 0) {
    buses_.push_back({&interface, now_us()});
  }
}

DownloadFailure SegmentBroadcast::send(const AcyclicRequest& segment) {
  ncsys_dl_broadcast_wait_next_requ_ok_AllPlkIf();
  for (Bus& bus : buses_) {
    NcMod& owner = *bus.interface->broadcast_owner;
    ErrorRecord error;
    if (!acyc_broadcast(owner, error, segment, broadcast_RequCnt_)) {
      return on_failure(error, ErrorCode::DownloadSegmentSendFailed, owner);
    }
    bus = {bus.interface, now_us()};
  }
  ++broadcast_RequCnt_;
  return std::nullopt;
}

bool SegmentBroadcast::ncsys_dl_broadcast_next_requ_ok_PlkIf(Bus& bus) const {
  if (!bus.left_at_us) {
    const PlkFunctionTable& stack = list_->net.powerlink.functions;
    if (has_queued_frame(stack.plState(bus.interface->broadcast_channel))) return false;
    bus.left_at_us = now_us();
  }
  return bus.interface->cycle_us >= min_request_gap_us ||
         (now_us() - bus.queued_at_us >= min_request_gap_us &&
          now_us() - *bus.left_at_us >= settle_time_us);
}

void SegmentBroadcast::ncsys_dl_broadcast_wait_next_requ_ok_AllPlkIf() {
  // Every bus is asked in every pass, so that each one's departure is noted in time.
  const auto must_wait = [this](Bus& bus) { return !ncsys_dl_broadcast_next_requ_ok_PlkIf(bus); };
  do {
    nc_wait_ticks(only_yield);
  } while (std::ranges::count_if(buses_, must_wait) != 0);
}

}  // namespace kvx10::nc
