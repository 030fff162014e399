/// The data point of a drive's safety module that the text of a safety controller's entry names,
/// such as "If1.ST5.SS2: ..." or "If1.ST5.TutaMOTION1: ...".
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/config/configuration.hpp"

namespace kvx10::nc {

struct SafetyPointName {
  const InterfaceConfig* interface = nullptr;
  unsigned node = 0;
  /// Counted from 1, or 0 for the whole drive. None for the module that serves all channels,
  /// whose entry says the axis in its fixed part.
  std::optional<unsigned> axis;
};

/// None when the text does not begin with such a name, followed by ':'.
[[nodiscard]] std::optional<SafetyPointName> parse_safety_point(
    std::string_view text, std::span<const InterfaceConfig> interfaces);

}  // namespace kvx10::nc
