#include "core/channels/cyclic.hpp"

#include <atomic>

#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

void trace_slot(NcMod& mod, const Channel& channel, TraceId id, const CycParSlot& slot) {
  wr_net_trace(mod, id, slot.par_id, slot.data,
               {channel.cyclic.object_type, channel.number, {slot.code, slot.counter}});
}

void trace_request(NcMod& mod, const Channel& channel) {
  const CycParSlot& slot = channel.to_drive.request;
  trace_slot(mod, channel,
             slot.is_write() ? TraceId::CyclicWriteRequest : TraceId::CyclicReadRequest, slot);
}

void trace_response(NcMod& mod, const Channel& channel) {
  const CycParSlot& slot = channel.from_drive.response;
  if (channel.cyclic.silent) {
    if (!slot.is_error()) return;
    trace_request(mod, channel);
  }
  trace_slot(mod, channel,
             slot.is_write() ? TraceId::CyclicWriteResponse : TraceId::CyclicReadResponse, slot);
}

ErrorRecord timeout_of(const NcMod& mod, const CycParSlot& request) {
  return {request.par_id,
          request.is_write() ? ErrorCode::CyclicWriteTimeout : ErrorCode::CyclicReadTimeout,
          mod.cyclic_timeout * mod.cycle_us};
}

}  // namespace

void cyc_par_put(NcMod& mod, const CyclicRequest& request) {
  Channel& channel = mod.channels[request.to.channel];
  channel.cyclic.object_type = request.to.type;
  channel.cyclic.silent = request.silent;

  CycParSlot& slot = channel.to_drive.request;
  slot.par_id = request.par_id;
  copy_padded(slot.data, request.data);
  copy_padded(slot.reserved, slice(request.data, slot.data.size()));
  slot.code = to_underlying(request.kind) | channel.cyclic.trace_bits;
  // The new counter is what tells the drive that the slot is complete.
  std::atomic_thread_fence(std::memory_order_release);
  ++slot.counter;

  if (!request.silent) trace_request(mod, channel);
}

bool cyc_par_requ(NcMod& mod, ErrorRecord& error, const CyclicRequest& request) {
  CyclicChannel& cyclic = mod.channels[request.to.channel].cyclic;
  if (cyclic.pending) {
    error = {request.par_id, request.kind == RequestKind::Write
                                 ? ErrorCode::CyclicWriteWhileWaiting
                                 : ErrorCode::CyclicReadWhileWaiting};
    return false;
  }
  cyclic.pending = true;
  cyclic.requested_in_cycle = mod.list->cycle_count;
  cyc_par_put(mod, request);
  return true;
}

Progress cyc_par_resp(NcMod& mod, ErrorRecord& error, std::uint8_t channel_number) {
  Channel& channel = mod.channels[channel_number];
  CyclicChannel& cyclic = channel.cyclic;
  const CycParSlot& request = channel.to_drive.request;
  const CycParSlot& response = channel.from_drive.response;

  if (response.counter == request.counter) {
    std::atomic_thread_fence(std::memory_order_acquire);
    cyclic.last_response = response.par_id;
    if (response.is_error()) error = error_of_answer(request.par_id, response.data);
    trace_response(mod, channel);
  } else if (mod.list->cycle_count - cyclic.requested_in_cycle > mod.cyclic_timeout) {
    cyclic.last_response = ParId::None;
    error = timeout_of(mod, request);
  } else {
    return Progress::Busy;
  }
  cyclic.pending = false;
  return Progress::Ended;
}

void cyc_par_reset(Channel& channel) {
  channel.cyclic = {};
  channel.to_drive.request = {.par_id = ParId::BootState};
}

}  // namespace kvx10::nc
