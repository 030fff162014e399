#include "core/channels/acyclic_trace.hpp"

#include <utility>

#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

void write(NcMod& mod, TraceId id, Addressee addressee, const AcycFrame& frame) {
  wr_net_trace(mod, id, frame.par_id, Bytes{frame.data}.first(sizeof(ParValue)),
               {addressee.type, addressee.channel, {frame.code, frame.sequence}});
}

void write_request(NcMod& mod, const AcyclicExchange& exchange) {
  const AcycFrame& frame = exchange.request;
  write(mod, frame.is_write() ? TraceId::AcyclicWriteRequest : TraceId::AcyclicReadRequest,
        exchange.addressee, frame);
}

void write_answer(NcMod& mod, const AcyclicExchange& exchange, const AcycFrame& frame) {
  write(mod, frame.is_write() ? TraceId::AcyclicWriteResponse : TraceId::AcyclicReadResponse,
        exchange.addressee, frame);
}

bool is_system_download(const NcMod& mod, const AcyclicExchange& exchange) {
  return exchange.request.par_id == ParId::WriteSegment && !mod.operating_system_running;
}

/// Whether the exchange is of interest only when it fails.
bool is_routine(const NcMod& mod, const AcyclicExchange& exchange) {
  const ParId par_id = exchange.request.par_id;
  return exchange.silent || par_id == ParId::TraceStatus ||
         (par_id == ParId::ReadSegment && mod.operating_system_running);
}

/// Older drives have no identification data, which is no error of theirs.
bool is_missing_identification(const AcyclicExchange& exchange, const AcycFrame& answer) {
  return exchange.request.par_id == ParId::IdentificationData && answer.is_error() &&
         load_le<ErrorCode>(answer.data) == ErrorCode::InvalidParId;
}

void write_trace_status(NcMod& mod, const AcyclicExchange& exchange, const AcycFrame& answer) {
  std::uint8_t& last = mod.acyclic.last_trace_status[exchange.addressee.channel];
  if (std::exchange(last, answer.data[0]) != answer.data[0]) {
    write(mod, TraceId::Status, exchange.addressee, answer);
  }
}

}  // namespace

void trace_acyclic_request(NcMod& mod, const AcyclicExchange& exchange) {
  if (!is_routine(mod, exchange) && !is_system_download(mod, exchange)) {
    write_request(mod, exchange);
  }
}

void trace_broadcast(NcMod& mod, const AcyclicExchange& exchange) {
  if (!exchange.silent && !is_system_download(mod, exchange)) {
    write(mod, TraceId::BroadcastRequest, exchange.addressee, exchange.request);
  }
}

void trace_acyclic_answer(NcMod& mod, const AcyclicExchange& exchange, const AcycFrame& answer) {
  if (is_system_download(mod, exchange)) return;

  if (is_missing_identification(exchange, answer)) {
    if (!exchange.silent) {
      write_answer(mod, exchange, {answer.sequence, answer.code, exchange.request.par_id});
    }
  } else if (!is_routine(mod, exchange)) {
    write_answer(mod, exchange, answer);
  } else if (answer.is_error()) {
    write_request(mod, exchange);
    write_answer(mod, exchange, answer);
  } else if (!exchange.silent && exchange.request.par_id == ParId::TraceStatus) {
    write_trace_status(mod, exchange, answer);
  }
}

}  // namespace kvx10::nc
