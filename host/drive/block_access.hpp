// The data blocks that a node keeps outside its kernels, on their way out and in.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kvx10/host/modules.hpp>

#include "drive/request.hpp"

namespace kvx10::host {

class BlockRead {
 public:
  [[nodiscard]] bool is_open() const { return par_id_ != ParId::None; }
  [[nodiscard]] ParId par_id() const { return par_id_; }
  [[nodiscard]] std::uint32_t remaining() const;

  /// Answers the request with the length of the block.
  DriveError open(const Request& request, Buffer block);

  /// Goes on with other bytes, from their start, or at an offset within the present ones.
  void select(Buffer block);
  DriveError seek(std::uint32_t offset);

  DriveError send_segment(Request& request);
  void close() { *this = {}; }

 private:
  ParId par_id_ = ParId::None;
  Buffer block_;
  std::size_t sent_ = 0;
};

class BlockWrite {
 public:
  [[nodiscard]] bool is_open() const { return par_id_ != ParId::None; }
  [[nodiscard]] ParId par_id() const { return par_id_; }

  /// The request carries the length of the block.
  DriveError open(const Request& request, std::uint32_t longest);

  DriveError take_segment(const Request& request);

  /// Ends the access and hands over what has arrived.
  Buffer close();

 private:
  ParId par_id_ = ParId::None;
  Buffer block_;
  std::size_t length_ = 0;
};

}  // namespace kvx10::host
