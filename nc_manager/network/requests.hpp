/// The waiting acyclic requests of the start-up, which address a drive as a whole.
#pragma once

#include <kvx10/par_id.hpp>

#include "core/channels/acyclic.hpp"
#include "core/errors/result.hpp"

namespace kvx10::nc {

inline constexpr AcyclicOptions with_retries{.retries = 3};
inline constexpr AcyclicOptions sent_once{};

inline Result<> drive_write(NcMod& mod, ParId par_id, Bytes data = {},
                            AcyclicOptions options = with_retries) {
  ErrorRecord error;
  return acyc_write_bytes(mod, error, par_id, data, options) ? Result<>{} : error;
}

template <Scalar T>
Result<> drive_write(NcMod& mod, ParId par_id, T value, AcyclicOptions options = with_retries) {
  return drive_write(mod, par_id, bytes_of(value), options);
}

/// Fills `answer` with the first bytes of the drive's answer.
inline Result<> drive_read_bytes(NcMod& mod, ParId par_id, MutableBytes answer,
                                 AcyclicOptions options = with_retries) {
  ErrorRecord error;
  return acyc_read_bytes(mod, error, par_id, answer, options) ? Result<>{} : error;
}

template <class T>
Result<T> drive_read(NcMod& mod, ParId par_id, AcyclicOptions options = with_retries) {
  T value{};
  const Result<> read = drive_read_bytes(mod, par_id, mutable_bytes_of(value), options);
  if (!read) return read.error();
  return value;
}

/// Whether the drive has answered a request for `par_id` with this error.
constexpr bool is_refusal(const ErrorRecord& error, ParId par_id, ErrorCode number) {
  return error.par_id == par_id && error.number == number;
}

}  // namespace kvx10::nc
