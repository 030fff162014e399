/*
 * Gives a block its turn at the axis's one request record and follows the request to its end. The
 * transaction object covers the call that fills and sends the record; the semaphore then outlives
 * it under the caller's key, and polling with that key in later calls releases it.
 */
#include "frame/transfer/request_block.hpp"

#include "frame/locks.hpp"
#include "frame/transfer/nc_action.hpp"

namespace kvx10::mc {

RequestTransaction::RequestTransaction(McObj& axis, std::uint8_t& key)
    : axis_{axis}, key_{key}, locked_{lockDownload(axis, key)} {
  if (!locked_) return;
  locked_ = lockMcObj(axis);
  // Both locks or neither: a block that gets only the semaphore returns it, so others are not kept
  // out while it retries.
  if (!locked_) unlockDownload(axis, key);
}

RequestTransaction::~RequestTransaction() {
  if (!locked_) return;
  unlockMcObj(axis_);
  // After an accepted send the record is still in use, so poll_request releases the semaphore
  // instead.
  if (!sent_) unlockDownload(axis_, key_);
}

bool RequestTransaction::send(NcAction action, FbId fb) {
  return sent_ = send_action(axis_, action, &axis_.download, fb);
}

Transfer request_result(const McObj& axis, RequestEnd end) {
  const DatBlockUser& record = axis.download;
  // The success byte depends on the request, and it outranks error when both are set.
  const bool ended_well = end == RequestEnd::SequenceRun ? record.sequence_done : record.done;
  if (ended_well) return Transfer::Done;
  return record.error ? Transfer::Failed : Transfer::Running;
}

Transfer poll_request(McObj& axis, std::uint8_t& key, RequestEnd end) {
  // Without the semaphore the outcome may be another block's: the axis has been initialised anew.
  const bool holds = axis.download_semaphore.is_held_with(key);
  const Transfer result = holds ? request_result(axis, end) : Transfer::Failed;
  if (result != Transfer::Running) unlockDownload(axis, key);
  return result;
}

Step await_request(McObj& axis, std::uint8_t& key, RequestEnd end, Step when_done,
                   Step when_failed) {
  switch (poll_request(axis, key, end)) {
    case Transfer::Done: return when_done;
    case Transfer::Running: return stay();
    default: return when_failed;
  }
}

}  // namespace kvx10::mc
