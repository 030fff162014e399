/// Moves data blocks between an application and the drive of its axis. For the idle task.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/bytes.hpp>

#include "core/errors/result.hpp"
#include "core/parameters/segmenter.hpp"

namespace kvx10::nc {

struct NcObj;
struct TransferRecord;

/// Success sets the `done` of the request. A warning of the drive goes straight into the axis.
Result<> rzt_cmd_dat_block_download(NcObj& axis, const TransferRecord& transfer);
Result<> rzt_cmd_dat_block_upload(NcObj& axis, const TransferRecord& transfer);

/// A cam profile or a parameter sequence needs no opening request: its first frame holds its index
/// and its length, and the first of its data.
struct IndexedBlockStart {
  static constexpr std::size_t header_size = 12;

  IndexedBlockStart(std::uint16_t index, Bytes block) {
    ByteWriter{frame}.le(index).le(static_cast<std::uint32_t>(block.size()));
    rest = block.subspan(copy_bytes(std::span{frame}.subspan(header_size), block));
  }

  std::array<std::uint8_t, acyclic_segment_size> frame{};
  Bytes rest;  ///< Follows in segments, unless it is empty.
};

}  // namespace kvx10::nc
