#include "core/channels/acyclic.hpp"

#include <algorithm>

#include "core/channels/acyclic_trace.hpp"
#include "core/channels/cyclic.hpp"
#include "core/platform/clock.hpp"
#include "core/records/records.hpp"
#include "network/transport.hpp"

namespace kvx10::nc {
namespace {

/// One failure, by the kind of its request.
struct Failure {
  ErrorCode of_read;
  ErrorCode of_write;

  ErrorRecord of(const AcycFrame& request, std::uint32_t info) const {
    return {request.par_id, request.is_write() ? of_write : of_read, info};
  }
};

using enum ErrorCode;
constexpr Failure not_sent{AcyclicReadSendFailed, AcyclicWriteSendFailed};
constexpr Failure not_broadcast{BroadcastReadSendFailed, BroadcastWriteSendFailed};
constexpr Failure not_received{AcyclicReadReceiveFailed, AcyclicWriteReceiveFailed};
constexpr Failure not_answered{AcyclicReadTimeout, AcyclicWriteTimeout};

// The information of a request that is refused before it reaches the transport.
constexpr platform::Status still_waiting = 1;
constexpr platform::Status cannot_be_answered = 2;

/// Bounds the work that a drive can cause with frames that nobody has asked for.
constexpr int max_frames_per_poll = 16;

enum class Poll : std::uint8_t { Waiting, Answered, Failed, TimedOut };

std::uint32_t now(const NcMod& mod) {
  return mod.is_real() ? current_ticks() : mod.list->cycle_count;
}

std::uint32_t timeout_us(const NcMod& mod) {
  return mod.acyclic.timeout * (mod.is_real() ? platform::tick_length_us : mod.cycle_us);
}

AcyclicExchange exchange_for(const AcyclicRequest& request, std::uint8_t sequence) {
  AcyclicExchange exchange{.addressee = request.options.to, .silent = request.options.silent};
  exchange.request = {sequence, AcycFrame::make_code(request.kind, request.options.to.channel),
                      request.par_id};
  exchange.length = AcycFrame::header_size + copy_bytes(exchange.request.data, request.data);
  return exchange;
}

bool transmit(NcMod& mod, AcyclicExchange& exchange, ErrorRecord& error) {
  const platform::Status status =
      send_acyclic_frame(mod, AcycRoute::Own, exchange.request, exchange.length);
  exchange.waiting = status == platform::status::ok;
  if (!exchange.waiting) {
    error = not_sent.of(exchange.request, status);
    return false;
  }
  mod.acyclic.sequence = exchange.request.sequence;
  exchange.sent_at = now(mod);
  trace_acyclic_request(mod, exchange);
  return true;
}

bool begin(NcMod& mod, AcyclicExchange& exchange, const AcyclicRequest& request,
           ErrorRecord& error) {
  const AcyclicExchange next = exchange_for(request, mod.acyclic.sequence + 1);
  if (exchange.waiting) {
    error = not_sent.of(next.request, still_waiting);
    return false;
  }
  exchange = next;
  return transmit(mod, exchange, error);
}

/// Passes over answers to earlier requests. Returns the status of the transport.
platform::Status receive_answer(NcMod& mod, const AcyclicExchange& exchange) {
  AcycFrame& frame = mod.acyclic.response;
  for (int i = 0; i < max_frames_per_poll; ++i) {
    frame = {};
    const platform::Status status = receive_acyclic_frame(mod, exchange.addressee.channel, frame);
    if (status != platform::status::ok || frame.sequence == exchange.request.sequence)
      return status;
  }
  return platform::status::nothing_received;
}

/// Fills in `error` for `Poll::Failed` only.
Poll poll(NcMod& mod, AcyclicExchange& exchange, ErrorRecord& error, MutableBytes answer) {
  const platform::Status status = receive_answer(mod, exchange);
  if (status == platform::status::nothing_received) {
    exchange.waiting = now(mod) - exchange.sent_at <= mod.acyclic.timeout;
    return exchange.waiting ? Poll::Waiting : Poll::TimedOut;
  }
  exchange.waiting = false;
  if (status != platform::status::ok) {
    error = not_received.of(exchange.request, status);
    return Poll::Failed;
  }

  const AcycFrame& frame = mod.acyclic.response;
  trace_acyclic_answer(mod, exchange, frame);
  if (const ErrorRecord refusal = error_of_answer(exchange.request.par_id, frame.data);
      frame.is_error() && !refusal.empty()) {
    error = refusal;
    return Poll::Failed;
  }
  copy_bytes(answer, frame.data);
  return Poll::Answered;
}

Progress poll_without_retry(NcMod& mod, AcyclicExchange& exchange, ErrorRecord& error,
                            MutableBytes answer) {
  const Poll result = poll(mod, exchange, error, answer);
  if (result == Poll::TimedOut) error = not_answered.of(exchange.request, timeout_us(mod));
  return result == Poll::Waiting ? Progress::Busy : Progress::Ended;
}

bool acyc_wait_resp_execute(NcMod& mod, ErrorRecord& error, std::uint8_t allowed_retries,
                            MutableBytes answer) {
  AcyclicChannel& channel = mod.acyclic;
  for (std::uint8_t retries = 0;; ++retries) {
    Poll result{};
    while ((result = poll(mod, channel.exchange, error, answer)) == Poll::Waiting) nc_wait_ticks(0);

    if (result != Poll::TimedOut) {
      channel.most_retries = std::max(channel.most_retries, retries);
      return result == Poll::Answered;
    }
    if (retries == allowed_retries) {
      error = not_answered.of(channel.exchange.request, timeout_us(mod));
      return false;
    }
    // With the same sequence number, so that the drive does not carry the request out twice.
    ++channel.total_retries;
    if (!transmit(mod, channel.exchange, error)) return false;
  }
}

}  // namespace

bool acyc_requ(NcMod& mod, ErrorRecord& error, const AcyclicRequest& request) {
  return begin(mod, mod.acyclic.exchange, request, error);
}

Progress acyc_resp(NcMod& mod, ErrorRecord& error, MutableBytes answer) {
  const Progress progress = poll_without_retry(mod, mod.acyclic.exchange, error, answer);
  if (progress == Progress::Ended) mod.acyclic.busy = false;
  return progress;
}

bool acyc_wait_resp(NcMod& mod, ErrorRecord& error, std::uint8_t retries, MutableBytes answer) {
  const bool answered = acyc_wait_resp_execute(mod, error, retries, answer);
  mod.acyclic.busy = false;
  return answered;
}

bool acyc_requ_wait_resp(NcMod& mod, ErrorRecord& error, const AcyclicRequest& request,
                         MutableBytes answer) {
  while (!sem_alloc(mod.acyclic.busy, mod.list->locks)) nc_wait_ticks(0);
  if (acyc_requ(mod, error, request)) {
    return acyc_wait_resp(mod, error, request.options.retries, answer);
  }
  mod.acyclic.busy = false;
  return false;
}

bool acyc_broadcast(NcMod& mod, ErrorRecord& error, const AcyclicRequest& request,
                    std::uint8_t sequence) {
  AcyclicExchange exchange = exchange_for(request, sequence);
  const platform::Status status =
      request.kind == RequestKind::Read
          ? cannot_be_answered
          : send_acyclic_frame(mod, AcycRoute::Broadcast, exchange.request, exchange.length);
  if (status != platform::status::ok) {
    error = not_broadcast.of(exchange.request, status);
    return false;
  }
  trace_broadcast(mod, exchange);
  return true;
}

void acyc_drop_stale_answer(NcMod& mod) {
  receive_acyclic_frame(mod, 0, mod.acyclic.response);
  mod.acyclic.exchange.waiting = false;
}

bool nc_net_AcycMultiRequ(NcMod& mod, ErrorRecord& error, const AcyclicRequest& request) {
  return begin(mod, mod.acyclic.parallel[request.options.to.channel], request, error);
}

Progress nc_net_AcycMultiResp(NcMod& mod, ErrorRecord& error, std::uint8_t channel) {
  return poll_without_retry(mod, mod.acyclic.parallel[channel], error, {});
}

}  // namespace kvx10::nc
