/// The acyclic parameter channel of a drive: one frame there, one frame back.
///
/// A function that returns false has filled in `error`; one that succeeds leaves it alone. A
/// drive's warning counts as a failure here, and the caller decides whether to go on.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/bytes.hpp>
#include <kvx10/error_record.hpp>

#include "core/records/parameter_channels.hpp"

namespace kvx10::nc {

struct NcMod;

struct AcyclicOptions {
  Addressee to;
  std::uint8_t retries = 0;  ///< How often a request without an answer is sent again.
  bool silent = false;       ///< Trace it only if the answer is an error.
};

struct AcyclicRequest {
  RequestKind kind = RequestKind::Read;
  ParId par_id{};
  Bytes data;  ///< Of a write; at most one frame's worth.
  AcyclicOptions options;
};

// These wait, so they are for the idle task and the services --------------------------------------

/// Takes the channel, sends, waits and frees the channel again. `answer` gets the first data bytes.
[[nodiscard]] bool acyc_requ_wait_resp(NcMod& mod, ErrorRecord& error,
                                       const AcyclicRequest& request, MutableBytes answer = {});

[[nodiscard]] inline bool acyc_write_bytes(NcMod& mod, ErrorRecord& error, ParId par_id, Bytes data,
                                           AcyclicOptions options = {}) {
  return acyc_requ_wait_resp(mod, error, {RequestKind::Write, par_id, data, options});
}

[[nodiscard]] inline bool acyc_read_bytes(NcMod& mod, ErrorRecord& error, ParId par_id,
                                          MutableBytes answer, AcyclicOptions options = {}) {
  return acyc_requ_wait_resp(mod, error, {RequestKind::Read, par_id, {}, options}, answer);
}

template <Scalar T>
[[nodiscard]] bool acyc_write(NcMod& mod, ErrorRecord& error, ParId par_id, T value,
                              AcyclicOptions options = {}) {
  return acyc_write_bytes(mod, error, par_id, bytes_of(value), options);
}

template <Scalar T>
[[nodiscard]] std::optional<T> acyc_read(NcMod& mod, ErrorRecord& error, ParId par_id,
                                         AcyclicOptions options = {}) {
  T value{};
  if (!acyc_read_bytes(mod, error, par_id, mutable_bytes_of(value), options)) return std::nullopt;
  return value;
}

/// Waits for the answer to `acyc_requ`, and frees the channel.
[[nodiscard]] bool acyc_wait_resp(NcMod& mod, ErrorRecord& error, std::uint8_t retries,
                                  MutableBytes answer = {});

// These never wait --------------------------------------------------------------------------------

/// Sends a request. A caller that shares the drive with other tasks takes `mod.acyclic.busy` first,
/// and frees it itself when this fails.
[[nodiscard]] bool acyc_requ(NcMod& mod, ErrorRecord& error, const AcyclicRequest& request);

/// Looks for the answer to `acyc_requ`, without sending again. At its end the channel is free, and
/// either `error` or `answer` is filled in.
[[nodiscard]] Progress acyc_resp(NcMod& mod, ErrorRecord& error, MutableBytes answer = {});

/// Sends a write to all drives on the interface of `mod`, none of which answers.
[[nodiscard]] bool acyc_broadcast(NcMod& mod, ErrorRecord& error, const AcyclicRequest& request,
                                  std::uint8_t sequence);

/// Reads one frame that may be left over from an earlier request, and forgets that request.
void acyc_drop_stale_answer(NcMod& mod);

/// Like `acyc_requ` and `acyc_resp`, with one request outstanding on each channel of the drive.
/// They leave the busy byte to the caller.
[[nodiscard]] bool nc_net_AcycMultiRequ(NcMod& mod, ErrorRecord& error,
                                        const AcyclicRequest& request);
[[nodiscard]] Progress nc_net_AcycMultiResp(NcMod& mod, ErrorRecord& error, std::uint8_t channel);

}  // namespace kvx10::nc
