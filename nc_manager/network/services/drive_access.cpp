/*
 * Carries the requests of a service to one drive object and turns the answers into results. Single
 * values and data blocks alike end in one exchange, which waits for the answer, so a block is a
 * strict sequence of opening request and segments. Segments in both directions share one buffer,
 * and bytes handed out by a read are overwritten by the next segment.
 */
#include "network/services/drive_access.hpp"

#include <utility>

#include "core/errors/error_records.hpp"
#include "core/records/records.hpp"
#include "network/services/module_commands.hpp"

namespace kvx10::nc {

Result<> DriveAccess::write_bytes(ParId par_id, Bytes data) {
  return pass_warning(exchange(RequestKind::Write, par_id, data, {}));
}

Result<> DriveAccess::read_bytes(ParId par_id, MutableBytes answer) {
  return exchange(RequestKind::Read, par_id, {}, answer);
}

Result<> DriveAccess::open_write(ParId par_id, Bytes first_frame) {
  const auto opened = write_bytes(par_id, first_frame);
  // Only this error leads to a second attempt, and there is just one: if the block is still open
  // after the abort, that error goes to the caller.
  if (opened.error().number != ErrorCode::BlockWriteAlreadyOpen) return opened;
  if (const auto aborted = command(ParId::AbortBlockWrite); !aborted) return aborted;
  return write_bytes(par_id, first_frame);
}

Result<std::uint32_t> DriveAccess::open_read(ParId par_id) {
  const auto length = read<std::uint32_t>(par_id);
  if (length.error().number != ErrorCode::BlockReadAlreadyOpen) return length;
  if (const auto aborted = command(ParId::AbortBlockRead); !aborted) return aborted.error();
  return read<std::uint32_t>(par_id);
}

Result<> DriveAccess::write_segments(Bytes data, std::size_t length) {
  for (auto block = BlockSegmenter::for_write(length); !block.done(); block.advance()) {
    copy_padded(segment_, block.part_of(data));
    if (const auto sent = write_bytes(block.par_id(), segment_); !sent) return sent;
  }
  return {};
}

Result<> DriveAccess::write_block(ParId par_id, Bytes data, std::size_t length) {
  const auto opened = open_write(par_id, bytes_of(static_cast<std::uint32_t>(length)));
  return opened ? write_segments(data, length) : opened;
}

Result<Bytes> DriveAccess::read_segment(BlockSegmenter& block) {
  // Clearing removes the previous segment, which could otherwise pass for data when a warning is
  // let through in place of an answer.
  segment_ = {};
  const MutableBytes segment = std::span{segment_}.first(block.length());
  if (const auto read = pass_warning(read_bytes(block.par_id(), segment)); !read) {
    return read.error();
  }
  // The span above already has its length, so the step to the next segment does not change what is
  // returned.
  block.advance();
  return Bytes{segment};
}

Result<> DriveAccess::exchange(RequestKind kind, ParId par_id, Bytes data, MutableBytes answer) {
  NcMod& mod = object_.mod();
  if (options_.serve_high_priority) rzt_hprio_command_execute(*mod.list, &mod);
  ErrorRecord error;
  const AcyclicRequest request{kind, par_id, data, {object_.addressee(), options_.retries}};
  if (acyc_requ_wait_resp(mod, error, request, answer)) return {};
  return error;
}

Result<> DriveAccess::pass_warning(Result<> outcome) {
  const ErrorRecord& answer = outcome.error();
  // A different warning in between makes an earlier one count as new: A, A, B, A enters three
  // records.
  if (!options_.pass_warnings || !is_warning(answer.number)) return outcome;
  // The same warning to every segment of a block would flood the object's FIFO.
  if (std::exchange(last_warning_, answer) != answer) write_err_rec(object_, answer);
  return {};
}

}  // namespace kvx10::nc
