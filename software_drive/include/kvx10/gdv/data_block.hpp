// A data block as the function of a block row sees it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <kvx10/bytes.hpp>

namespace kvx10::gdv {

/// A completed download. It lies in the pool, aligned to 8, and is freed unless it is taken.
class DataBlock {
 public:
  explicit DataBlock(MutableBytes bytes) : bytes_{bytes} {}

  Bytes bytes() const { return bytes_; }

  /// Makes the caller responsible for freeing the block.
  MutableBytes take() { return std::exchange(bytes_, {}); }

 private:
  MutableBytes bytes_;
};

/// The bytes of an upload, in up to three pieces. They are not copied, and must stay in place
/// while `reads` says so.
class Upload {
 public:
  void append(Bytes piece) { pieces_.at(count_++) = piece; }

  bool active() const { return count_ != 0; }
  /// Whether a piece of the running upload begins at `data`.
  bool reads(const void* data) const;
  void end() { *this = {}; }

  std::size_t remaining() const;
  /// Copies the next bytes into `segment`; beyond the end of the data it is filled with 0.
  void send(MutableBytes segment);

 private:
  std::array<Bytes, 3> pieces_{};
  std::size_t count_ = 0;
  std::size_t sent_ = 0;
};

}  // namespace kvx10::gdv
