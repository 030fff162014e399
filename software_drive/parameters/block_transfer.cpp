#include "parameters/block_transfer.hpp"

#include <algorithm>

#include "axis.hpp"
#include "parameters/dispatch.hpp"

namespace kvx10::gdv {
namespace {

/// Where the first segment begins in a mailbox message that announces a list's block.
constexpr std::size_t first_segment_offset = 12;

void end_download(Download& download) {
  Pool::free(download.buffer.data());
  download = {};
}

void take_segment(Download& download, Bytes segment) {
  download.received += copy_bytes(download.buffer.subspan(download.received), segment);
}

DriveError complete_download(GdvAxis& axis, Download& download) {
  const Download done = std::exchange(download, {});
  DataBlock block{done.buffer};
  const DriveError error = done.parameter.row->complete(
      {.axis = axis, .owner = done.parameter.owner, .write = done.announcement, .block = &block});
  Pool::free(block.take().data());
  return error;
}

DriveError msg_wr_block_segm(GdvAxis& axis, const ParWrite& write, Message& message) {
  Download& download = axis.transfer.download;
  if (!download.parameter) return ErrorCode::BlockWriteNotOpen;

  const bool is_last = download.buffer.size() - download.received <= message.request.size();
  if (is_last != (write.id == ParId::WriteLastSegment)) {
    end_download(download);
    return is_last ? ErrorCode::WriteSegmentAlreadyLast : ErrorCode::WriteSegmentNotYetLast;
  }
  take_segment(download, message.request);
  return is_last ? complete_download(axis, download) : DriveError{};
}

DriveError msg_rd_block_segm(BlockTransfer& transfer, const ParWrite& request, Message& message) {
  Upload& upload = transfer.upload;
  if (!upload.active()) return ErrorCode::BlockReadNotOpen;

  const bool is_last = upload.remaining() <= message.answer.size();
  if (is_last != (request.id == ParId::ReadLastSegment)) {
    upload.end();
    return is_last ? ErrorCode::ReadSegmentAlreadyLast : ErrorCode::ReadSegmentNotYetLast;
  }
  message.answer_length = std::min(upload.remaining(), message.answer.size());
  upload.send(message.answer);
  if (is_last) upload.end();
  return {};
}

void msg_wr_cmd_rd_block_abort(BlockTransfer& transfer) { transfer.upload.end(); }
void msg_wr_cmd_wr_block_abort(BlockTransfer& transfer) { end_download(transfer.download); }

void pmod_wr_diagnosis_data(Upload& upload) {
  static constexpr std::uint32_t nothing_to_report = 0;
  upload.append(bytes_of(nothing_to_report));
}

using Row = ParRow<BlockTransfer>;
constexpr Row rows[] = {
    Row::segment(ParId::ReadSegment).read_first<msg_rd_block_segm>(),
    Row::segment(ParId::ReadLastSegment).read_first<msg_rd_block_segm>(),
    Row::command<msg_wr_cmd_rd_block_abort>(ParId::AbortBlockRead),
    Row::segment(ParId::WriteSegment).writer<msg_wr_block_segm>(),
    Row::segment(ParId::WriteLastSegment).writer<msg_wr_block_segm>(),
    Row::command<msg_wr_cmd_wr_block_abort>(ParId::AbortBlockWrite),
    Row::data_block(ParId::DiagnosisData).upload<pmod_wr_diagnosis_data>(),
};

}  // namespace

bool Upload::reads(const void* data) const {
  return std::any_of(pieces_.begin(), pieces_.begin() + count_,
                     [data](Bytes piece) { return piece.data() == data; });
}

std::size_t Upload::remaining() const {
  std::size_t total = 0;
  for (const Bytes piece : pieces_) total += piece.size();
  return total - sent_;
}

void Upload::send(MutableBytes segment) {
  std::size_t skipped = sent_;
  for (const Bytes piece : pieces_) {
    const std::size_t copied = copy_bytes(segment, slice(piece, skipped));
    segment = segment.subspan(copied);
    sent_ += copied;
    skipped -= std::min(skipped, piece.size());
  }
  copy_padded(segment, {});
}

DriveError init_dat_block_download(GdvAxis& axis, ParRef parameter, const ParWrite& announcement,
                                   const Message& message) {
  Download& download = axis.transfer.download;
  const bool is_list = parameter.row->kind == ParIdTabRow::Kind::ListBlock;
  if (download.parameter && !is_list) return ErrorCode::BlockWriteAlreadyOpen;
  end_download(download);
  if (auto error = parameter.write(axis, announcement)) return error;

  const std::uint32_t length = announcement.slots[parameter.row->count - 1U];
  const MutableBytes buffer = axis.kernel.pool.allocate_array<std::uint8_t>(length);
  if (buffer.empty()) return ErrorCode::DriveOutOfMemory;
  download = {parameter, announcement, buffer};

  if (is_list) take_segment(download, slice(message.request, first_segment_offset));
  return download.received == length ? complete_download(axis, download) : DriveError{};
}

DriveError init_upload_parid(GdvAxis& axis, ParRef parameter, ParId id, Message& message) {
  if (axis.transfer.upload.active()) return ErrorCode::BlockReadAlreadyOpen;

  Upload upload;
  const DriveError error = parameter.row->before_read(
      {.axis = axis, .owner = parameter.owner, .write = ParWrite{id}, .upload = &upload});
  if (error) return error;
  axis.transfer.upload = upload;
  store_le(message.answer, 0, static_cast<std::uint32_t>(upload.remaining()));
  return {};
}

void add_block_transfer_parameters(ParameterTable& table) { table.add<&GdvAxis::transfer>(rows); }

}  // namespace kvx10::gdv
