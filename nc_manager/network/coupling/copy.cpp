#include "network/coupling/copy.hpp"

#include <cstring>
#include <utility>

#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

void carry(NwcCopyRecord& copy) {
  std::memcpy(copy.slot, copy.source, sizeof(DriveToDriveRecord));
  if (copy.time_stamp == nullptr) return;
  if (copy.change_indicator != nullptr) {
    const std::uint32_t indicator = *copy.change_indicator;
    if (std::exchange(copy.last_indicator, indicator) == indicator) return;
  }
  std::memcpy(copy.slot + sizeof(DriveToDriveRecord), copy.time_stamp, sizeof(std::uint32_t));
}

}  // namespace

std::uint32_t platform_time_us(const NcList& list) {
  const auto& scheduler_time = list.functions.siosGetTimeUsec;
  return scheduler_time ? scheduler_time() : platform::RtkReadUsecCounter();
}

void stamp_output_times(NetworkCoupling& coupling, std::uint8_t task_class, std::uint32_t time_us) {
  for (MnPresRecord& block : coupling.blocks) {
    for (MnPresTcLevel* level : {&block.level_a, &block.level_b}) {
      if (level->task_class != task_class) continue;
      level->output_time_us = time_us + level->max_output_delay_us;
    }
  }
}

void nw_coupling_copy_function(NcList& list, std::uint8_t task_class) {
  if (!list.net.coupling.copying_classes.has(task_class)) return;
  const CriticalSection section{list.locks.coupling};
  for (const MnPresRecord& block : list.net.coupling.blocks) {
    for (NwcCopyRecord& copy : block.copies.first(block.coupling_slots)) {
      if (copy.task_class == task_class) carry(copy);
    }
  }
}

}  // namespace kvx10::nc
