/// Sends the segments of an operating system once for each interface instead of once for each
/// drive. Nobody answers them, so they are paced to what a drive can take.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/channels/acyclic.hpp"
#include "network/download/download_error.hpp"
#include "network/drives.hpp"

namespace kvx10::nc {

class SegmentBroadcast {
 public:
  /// Nothing when one of the drives, or the platform, cannot take part.
  static std::optional<SegmentBroadcast> to(NcList& list, const Drives& drives);

  [[nodiscard]] DownloadFailure send(const AcyclicRequest& segment);

 private:
  struct Bus {
    PlkIfRecord* interface = nullptr;
    std::uint32_t queued_at_us = 0;             ///< The last frame.
    std::optional<std::uint32_t> left_at_us{};  ///< When the stack was first seen to be rid of it.
  };

  explicit SegmentBroadcast(NcList& list) : list_{&list} {}

  void add(PlkIfRecord& interface);
  bool ncsys_dl_broadcast_next_requ_ok_PlkIf(Bus& bus) const;
  void ncsys_dl_broadcast_wait_next_requ_ok_AllPlkIf();
  std::uint32_t now_us() const { return list_->functions.siosGetTimeUsec(); }

  NcList* list_;
  std::vector<Bus> buses_;
  std::uint8_t broadcast_RequCnt_ = 0;
};

}  // namespace kvx10::nc
