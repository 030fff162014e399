/// The cyclic parameter channel of a drive channel: one request at a time in the slot of its cyclic
/// frame, matched to its answer by a counter. Nothing here waits.
#pragma once

#include <cstdint>

#include <kvx10/bytes.hpp>
#include <kvx10/error_record.hpp>

#include "core/records/parameter_channels.hpp"

namespace kvx10::nc {

struct Channel;
struct NcMod;

struct CyclicRequest {
  RequestKind kind = RequestKind::Read;
  ParId par_id{};
  /// Of a write. A seventh and an eighth byte go into the slot's reserved bytes.
  Bytes data;
  Addressee to;
  bool silent = false;  ///< Trace it only if the answer is an error.
};

/// Sends a request. False, with `error` filled in, while the one before still waits for its answer.
[[nodiscard]] bool cyc_par_requ(NcMod& mod, ErrorRecord& error, const CyclicRequest& request);

/// Looks for the answer. When it has ended, either `error` holds the drive's error or the time-out,
/// or it has been left alone and the data stand in `channel.from_drive.response`.
[[nodiscard]] Progress cyc_par_resp(NcMod& mod, ErrorRecord& error, std::uint8_t channel);

/// Puts a request into the slot and traces it, whatever is outstanding. For NetCyc, which matches
/// the answers itself.
void cyc_par_put(NcMod& mod, const CyclicRequest& request);

/// Forgets the outstanding request, and presets the slot with a harmless one of counter 0.
void cyc_par_reset(Channel& channel);

/// The error that the data of an error answer describe.
[[nodiscard]] inline ErrorRecord error_of_answer(ParId requested, Bytes data) {
  return {requested, load_le<ErrorCode>(data), load_le<std::uint32_t>(data, sizeof(ErrorCode))};
}

}  // namespace kvx10::nc
