// Picks a send channel or a receive entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kvx10::mc {

/// The index of the first element that meets the first wish that any element meets.
template <class Table, class... Wishes>
[[nodiscard]] std::optional<std::uint8_t> best_of(const Table& table, Wishes... wishes) {
  auto found = table.end();
  if ((((found = std::ranges::find_if(table, wishes)) == table.end()) && ...)) return std::nullopt;
  return static_cast<std::uint8_t>(found - table.begin());
}

}  // namespace kvx10::mc
