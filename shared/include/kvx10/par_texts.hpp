/// The ParIDs that have a row in every set of texts, and their English names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kvx10 {

enum class ParId : std::uint16_t;

/// In ascending order. Error-text modules have the same rows in the same order.
[[nodiscard]] std::span<const ParId> par_text_rows();

/// The instances of a drive function block share a row.
[[nodiscard]] std::optional<std::size_t> find_par_text_row(ParId id);

/// Empty for a ParID that no catalogue describes.
[[nodiscard]] std::string_view par_text(ParId id);

}  // namespace kvx10
