#include "drive/block_access.hpp"

#include <utility>

#include "modules/appender.hpp"

namespace kvx10::host {

std::uint32_t BlockRead::remaining() const {
  return static_cast<std::uint32_t>(block_.size() - sent_);
}

DriveError BlockRead::open(const Request& request, Buffer block) {
  if (is_open()) return ErrorCode::BlockReadAlreadyOpen;
  if (block.empty()) return ErrorCode::DataBlockNotAvailable;
  par_id_ = request.par_id;
  select(std::move(block));
  return request.answer_with(remaining());
}

void BlockRead::select(Buffer block) {
  block_ = std::move(block);
  sent_ = 0;
}

DriveError BlockRead::seek(std::uint32_t offset) {
  const auto length = static_cast<std::uint32_t>(block_.size());
  if (const DriveError error = gdv::check_range_ui4(offset, 0, length)) return error;
  sent_ = offset;
  return {};
}

DriveError BlockRead::send_segment(Request& request) {
  const bool is_last = remaining() <= request.answer.size();
  if (is_last != (request.par_id == ParId::ReadLastSegment)) {
    close();
    return is_last ? ErrorCode::ReadSegmentAlreadyLast : ErrorCode::ReadSegmentNotYetLast;
  }
  request.answer_length = copy_bytes(request.answer, slice(Bytes{block_}, sent_));
  sent_ += request.answer_length;
  if (is_last) close();
  return {};
}

DriveError BlockWrite::open(const Request& request, std::uint32_t longest) {
  if (is_open()) return ErrorCode::BlockWriteAlreadyOpen;
  const auto length = request.value<std::uint32_t>();
  if (const DriveError error = gdv::check_range_ui4(length, 1, longest)) return error;
  par_id_ = request.par_id;
  length_ = length;
  return {};
}

DriveError BlockWrite::take_segment(const Request& request) {
  const std::size_t remaining = length_ - block_.size();
  const bool is_last = remaining <= request.data.size();
  if (is_last != (request.par_id == ParId::WriteLastSegment)) {
    close();
    return is_last ? ErrorCode::WriteSegmentAlreadyLast : ErrorCode::WriteSegmentNotYetLast;
  }
  Appender{block_}.bytes(slice(request.data, 0, remaining));
  return {};
}

Buffer BlockWrite::close() { return std::exchange(*this, {}).block_; }

}  // namespace kvx10::host
