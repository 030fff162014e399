// The eight trigger slots of a drive channel, through which touch probes share its latches.
#pragma once

#include <kvx10/mc/trigger.hpp>

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

inline constexpr std::uint8_t trigger_slot_count = 8;

[[nodiscard]] constexpr bool is_trigger_slot(std::uint8_t number) {
  return number >= 1 && number <= trigger_slot_count;
}

/// The slot numbered 1 to 8.
[[nodiscard]] inline TriggerSlot& trigger_slot(McObj& axis, std::uint8_t number) {
  return axis.channel->trigger_slots[number - 1];
}

}  // namespace kvx10::mc
