/// The conversation of an idle-task service with one drive channel: single values and data blocks
/// over the acyclic channel, each request waiting for its answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kvx10/bytes.hpp>

#include "core/channels/acyclic.hpp"
#include "core/errors/result.hpp"
#include "core/parameters/segmenter.hpp"

namespace kvx10::nc {

struct NcObj;

struct AccessOptions {
  /// A warning of the drive is entered into the object, and the request counts as done.
  bool pass_warnings = false;
  /// Waiting high-priority commands run before each request. Not for those commands themselves.
  bool serve_high_priority = false;
  std::uint8_t retries = 0;
};

class DriveAccess {
 public:
  explicit DriveAccess(NcObj& object, AccessOptions options = {})
      : object_{object}, options_{options} {}

  [[nodiscard]] NcObj& object() const { return object_; }

  Result<> write_bytes(ParId par_id, Bytes data);
  Result<> command(ParId par_id) { return write_bytes(par_id, {}); }

  template <Scalar T>
  Result<> write(ParId par_id, T value) {
    return write_bytes(par_id, bytes_of(value));
  }

  /// A warning in place of the value is a failure.
  Result<> read_bytes(ParId par_id, MutableBytes answer);

  template <Scalar T>
  Result<T> read(ParId par_id) {
    T value{};
    if (const auto done = read_bytes(par_id, mutable_bytes_of(value)); !done) return done.error();
    return value;
  }

  /// The first request of a block. An access that an interrupted transfer has left open is aborted.
  Result<> open_write(ParId par_id, Bytes first_frame);
  Result<std::uint32_t> open_read(ParId par_id);  ///< Returns the block's length.

  /// Sends `length` bytes in segments; those that `data` lacks are zeros.
  Result<> write_segments(Bytes data, std::size_t length);

  /// Opens the block with its length and sends it.
  Result<> write_block(ParId par_id, Bytes data, std::size_t length);
  Result<> write_block(ParId par_id, Bytes data) { return write_block(par_id, data, data.size()); }

  /// Fetches the current segment and steps over it. The bytes stay valid until the next request.
  Result<Bytes> read_segment(BlockSegmenter& block);

  /// Hands every segment of an open block to `take`, which returns a `Result<>`.
  template <class Take>
  Result<> read_segments(std::size_t length, Take take) {
    for (auto block = BlockSegmenter::for_read(length); !block.done();) {
      const auto segment = read_segment(block);
      if (!segment) return segment.error();
      if (const Result<> taken = take(*segment); !taken) return taken;
    }
    return {};
  }

 private:
  Result<> exchange(RequestKind kind, ParId par_id, Bytes data, MutableBytes answer);
  Result<> pass_warning(Result<> outcome);

  NcObj& object_;
  AccessOptions options_;
  ErrorRecord last_warning_;
  std::array<std::uint8_t, acyclic_segment_size> segment_{};
};

}  // namespace kvx10::nc
