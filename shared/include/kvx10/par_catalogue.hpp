// The table of the catalogued drive parameters, with their texts, lengths and components.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include <kvx10/par_id.hpp>

namespace kvx10 {

struct ParDescription {
  constexpr ParDescription(ParId par_id, ParType data_type, std::string_view name)
      : id{par_id}, type{data_type}, length{size_of(data_type)}, text{name} {}

  /// A byte string or a segment.
  constexpr ParDescription(ParId par_id, ParType data_type, std::string_view name, std::size_t size)
      : id{par_id}, type{data_type}, length{size}, text{name} {}

  /// A structure.
  template <std::same_as<ParId>... Components>
    requires(sizeof...(Components) > 0)
  constexpr ParDescription(ParId par_id, ParType data_type, std::string_view name,
                           Components... members)
      : id{par_id},
        type{data_type},
        component_count{sizeof...(members)},
        component_ids{members...},
        length{(size_of(par_type(members)) + ...)},
        text{name} {}

  /// The parameters whose values make up a structure; empty for every other type.
  constexpr std::span<const ParId> components() const {
    return {component_ids.data(), component_count};
  }

  ParId id;
  ParType type;
  std::uint8_t component_count = 0;
  std::array<ParId, 4> component_ids{};
  std::size_t length;  ///< Of the value, in bytes.
  std::string_view text;
};

/// Every catalogued parameter, sorted by number.
inline constexpr std::array par_catalogue = [] {
  using enum ParId;
  auto rows = std::to_array<ParDescription>({
#define KVX10_PAR_ID(name, number, type, ...) {name, ParType::type, __VA_ARGS__},
#include <kvx10/catalogue/par_ids.def>
#undef KVX10_PAR_ID
  });
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return rows;
}();

/// The row of a parameter, or null.
constexpr const ParDescription* find_par(ParId id) {
  const auto row = std::lower_bound(par_catalogue.begin(), par_catalogue.end(), id,
                                    [](const auto& a, ParId b) { return a.id < b; });
  return row != par_catalogue.end() && row->id == id ? &*row : nullptr;
}

}  // namespace kvx10
