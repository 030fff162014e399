/// Cuts a data block into the segments in which it travels to or from a drive.
///
/// The transfer is opened by writing the block's length to its ParID, or by reading it from there.
/// Then, one request a step:
///
///     for (auto block = BlockSegmenter::for_write(data.size()); !block.done(); block.advance()) {
///       send(block.par_id(), block.part_of(data));
///     }
#pragma once

#include <cstddef>
#include <span>

#include <kvx10/bytes.hpp>
#include <kvx10/drive_frames.hpp>
#include <kvx10/par_id.hpp>

namespace kvx10::nc {

inline constexpr std::size_t acyclic_segment_size = AcycFrame::max_data_size;
inline constexpr std::size_t cyclic_segment_size = CycParSlot::max_data_size;

/// A block always has a last segment, even an empty block.
class BlockSegmenter {
 public:
  /// No transfer: done from the start.
  constexpr BlockSegmenter() = default;

  static constexpr BlockSegmenter for_write(std::size_t length,
                                            std::size_t segment_size = acyclic_segment_size) {
    return {RequestKind::Write, length, segment_size};
  }

  static constexpr BlockSegmenter for_read(std::size_t length,
                                           std::size_t segment_size = acyclic_segment_size) {
    return {RequestKind::Read, length, segment_size};
  }

  [[nodiscard]] constexpr bool done() const { return done_; }

  // The current segment.
  [[nodiscard]] constexpr bool is_last() const { return remaining() <= segment_size_; }
  [[nodiscard]] constexpr std::size_t offset() const { return offset_; }
  [[nodiscard]] constexpr std::size_t length() const {
    return is_last() ? remaining() : segment_size_;
  }
  [[nodiscard]] constexpr ParId par_id() const {
    if (kind_ == RequestKind::Write)
      return is_last() ? ParId::WriteLastSegment : ParId::WriteSegment;
    return is_last() ? ParId::ReadLastSegment : ParId::ReadSegment;
  }

  /// The current segment's share of the block, as far as `block` reaches.
  template <class Byte>
  [[nodiscard]] constexpr std::span<Byte> part_of(std::span<Byte> block) const {
    return slice(block, offset_, length());
  }

  /// The bytes from the current segment on.
  [[nodiscard]] constexpr std::size_t remaining() const { return length_ - offset_; }

  constexpr void advance() {
    done_ = is_last();
    offset_ += length();
  }

 private:
  constexpr BlockSegmenter(RequestKind kind, std::size_t length, std::size_t segment_size)
      : kind_{kind}, done_{false}, length_{length}, segment_size_{segment_size} {}

  RequestKind kind_ = RequestKind::Read;
  bool done_ = true;
  std::size_t length_ = 0;
  std::size_t segment_size_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace kvx10::nc
