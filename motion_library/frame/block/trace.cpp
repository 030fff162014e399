/*
 * Both entry points drop the event when the list is null or has no trace function, and otherwise
 * send it through one helper. Only writeNetTraceInfo also enters an error record, and it does so
 * before the trace entry.
 */
#include "frame/block/trace.hpp"

namespace kvx10::mc {
namespace {

void trace(const McList& list, const void* handle, FbId fb, TraceInfo event, std::uint16_t detail,
           std::uint16_t extra) {
  const TraceScope scope = handle != nullptr ? TraceScope::Object : TraceScope::Global;
  list.p_NetTraceInfo_MC_FB(list.nc_list, handle, scope, to_underlying(event), to_underlying(fb),
                            detail, extra);
}

bool can_trace(const McList* list) {
  return list != nullptr && list->p_NetTraceInfo_MC_FB != nullptr;
}

}  // namespace

void writeNetTraceInfo(const McList* list, FbId fb, TraceInfo event, const McObj* axis,
                       std::uint16_t detail, std::uint16_t extra) {
  if (!can_trace(list)) return;
  const void* handle = axis != nullptr ? axis->app : nullptr;
  if (event == TraceInfo::BlockError) {
    // An error without an axis takes the network's handle for its record. The trace below gets
    // that handle too, so such an error has Object scope when the handle is set, while other
    // events without an axis stay Global.
    if (handle == nullptr) handle = list->network_trace;
    const ErrorRecord record{.number = ErrorCode{detail}, .info = to_underlying(fb)};
    if (handle != nullptr && list->p_EnterErrorRecord != nullptr) {
      list->p_EnterErrorRecord(list->nc_list, handle, &record);
    }
  }
  trace(*list, handle, fb, event, detail, extra);
}

void trace_block_event(const McList* list, FbId fb, TraceInfo event, const McObj* axis,
                       std::uint16_t detail, std::uint16_t extra) {
  if (can_trace(list)) {
    trace(*list, axis != nullptr ? axis->app : nullptr, fb, event, detail, extra);
  }
}

}  // namespace kvx10::mc
