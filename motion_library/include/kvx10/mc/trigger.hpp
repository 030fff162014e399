// How a block is told which edge of which trigger input it is to react to.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

enum class TriggerSource : std::uint8_t { Trigger1 = 20, Trigger2 = 22 };
enum class TriggerEdge : std::uint8_t { Rising = 0, Falling = 1 };
enum class TriggerPositionSource : std::uint8_t { SetPosition = 10, ActualPosition = 11 };

struct TriggerInput {
  kvx10::TriggerSource TriggerSource{};
  kvx10::TriggerEdge TriggerEdge{};
  kvx10::TriggerPositionSource TriggerPositionSource{};  ///< Touch probes only: what is latched.
  std::uint8_t TriggerSlot{};                            ///< Touch probes only: 1 to 8.

  friend constexpr bool operator==(TriggerInput, TriggerInput) = default;
};
KVX10_ASSERT_SIZE(TriggerInput, 4);

}  // namespace kvx10
