// What the drive's brake command parameter takes.
#pragma once

#include <cstdint>

#include <kvx10/mc/brake.hpp>

namespace kvx10::mc {

/// The values of ParID 86. The brake test has a command of its own.
enum class BrakeOrder : std::uint16_t { StartTest = 1, Engage = 258, Release = 259 };

/// Engage or release.
[[nodiscard]] constexpr BrakeOrder brake_order(BrakeCommand command) {
  return command == BrakeCommand::Release ? BrakeOrder::Release : BrakeOrder::Engage;
}

}  // namespace kvx10::mc
