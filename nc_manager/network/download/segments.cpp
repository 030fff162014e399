#include "network/download/segments.hpp"

#include "core/parameters/segmenter.hpp"
#include "network/requests.hpp"

namespace kvx10::nc {
namespace {

/// All drives work on the segment at the same time.
DownloadFailure send_to_each(const Drives& drives, const AcyclicRequest& segment) {
  ErrorRecord error;
  for (NcMod& mod : drives) {
    if (!acyc_requ(mod, error, segment)) {
      return on_failure(error, ErrorCode::DownloadSegmentSendFailed, mod);
    }
  }
  for (NcMod& mod : drives) {
    if (!acyc_wait_resp(mod, error, with_retries.retries)) {
      return on_failure(error, ErrorCode::DownloadSegmentRefused, mod);
    }
  }
  return std::nullopt;
}

void abort_writes(const Drives& drives) {
  for (NcMod& mod : drives) {
    acyc_drop_stale_answer(mod);
    static_cast<void>(drive_write(mod, ParId::AbortBlockWrite));  // The first error is reported.
  }
}

void show_progress(const Drives& audience, std::size_t sent, std::size_t length) {
  const auto percent = static_cast<std::uint16_t>(sent * 100 / length);
  for (NcMod& mod : audience) {
    for (Channel& channel : mod.channels) {
      channel.module_part->module_structure().download_progress = percent;
    }
  }
}

}  // namespace

DownloadFailure send_system_image(Bytes image, const Drives& drives,
                                  std::optional<SegmentBroadcast> broadcast,
                                  const Drives& audience) {
  std::array<std::uint8_t, acyclic_segment_size> data{};
  for (auto block = BlockSegmenter::for_write(image.size()); !block.done(); block.advance()) {
    copy_padded(data, block.part_of(image));
    const AcyclicRequest segment{RequestKind::Write, block.par_id(), data};
    const DownloadFailure failure =
        broadcast && !block.is_last() ? broadcast->send(segment) : send_to_each(drives, segment);
    if (failure) {
      abort_writes(drives);
      return failure;
    }
    show_progress(audience, block.offset() + block.length(), image.size());
  }
  return std::nullopt;
}

}  // namespace kvx10::nc
