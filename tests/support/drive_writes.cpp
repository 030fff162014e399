/*
 * Turns the request slots of the software and simulated drives into a list of writes. Each pass
 * fetches the drive records through `ncalloc`, walks their interfaces and axes, and compares every
 * slot's counter with the one remembered from the pass before.
 */
#include "support/drive_writes.hpp"

#include <ostream>
#include <utility>

#include <kvx10/bytes.hpp>
#include <kvx10/gdv_config.hpp>
#include <kvx10/nc_services.hpp>
#include <kvx10/platform/nc_service.hpp>

namespace kvx10::test {
namespace {

std::span<const GdvIfCfg> interfaces_of(NcallocRequest drive) {
  void* record = nullptr;
  platform::ncalloc(drive.interface_word, drive.node_word, drive.type, drive.code, record);
  if (record == nullptr) return {};
  return static_cast<const GdvNcCfg*>(record)->interfaces;
}

DriveWrite write_in(const GdvAxisCfg& drive) {
  const CycParSlot& request = drive.to_drive->request;
  const std::size_t width = size_of(par_type(request.par_id));
  // Cutting to the parameter's width keeps leftover bytes of the slot out of the value: a two-byte
  // parameter takes only the first two. A width of 0 takes the whole slot.
  const Bytes value = slice(Bytes{request.data}, 0, width != 0 ? width : request.data.size());
  return {request.par_id, load_le<std::int32_t>(value), drive.node};
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const DriveWrite& write) {
  return out << to_underlying(write.par_id) << " = " << write.value << " on node " << write.node;
}

void DriveWriteWatch::collect(std::vector<DriveWrite>& writes) {
  namespace requests = ncalloc_requests;
  for (const NcallocRequest kind :
       {requests::software_drive, requests::second_software_drive, requests::simulation}) {
    for (const GdvIfCfg& interface : interfaces_of(kind)) {
      for (const GdvAxisCfg& drive : interface.axes) {
        if (drive.to_drive == nullptr) continue;
        const CycParSlot& request = drive.to_drive->request;
        // Stored for reads too, so a counter is compared once: 4 then 5 is new, 5 again is not. An
        // unknown slot starts from 0.
        const auto seen = std::exchange(seen_counters_[&request], request.counter);
        if (seen != request.counter && request.is_write()) writes.push_back(write_in(drive));
      }
    }
  }
}

}  // namespace kvx10::test
