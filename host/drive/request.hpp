// One parameter request inside a node, whichever way it came.
#pragma once

#include <cstddef>

#include <kvx10/bytes.hpp>
#include <kvx10/drive_frames.hpp>
#include <kvx10/gdv/drive_error.hpp>

namespace kvx10::host {

using gdv::DriveError;

struct Request {
  unsigned channel = 0;
  RequestKind kind = RequestKind::Read;
  ParId par_id{};

  /// Both are one data-block segment long: 252 bytes in an acyclic frame, 6 in a cyclic slot.
  Bytes data;
  MutableBytes answer;
  std::size_t answer_length = CycParSlot::max_data_size;

  [[nodiscard]] bool is_write() const { return kind == RequestKind::Write; }

  template <Scalar T>
  [[nodiscard]] T value() const {
    return load_le<T>(data);
  }

  template <Scalar T>
  DriveError answer_with(T value) const {
    store_le(answer, 0, value);
    return {};
  }
};

}  // namespace kvx10::host
