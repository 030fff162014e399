#include <algorithm>
#include <array>

#include <kvx10/error_catalogue.hpp>

namespace kvx10 {
namespace {

constexpr std::size_t error_count = 1164;

constexpr std::array<ErrorDescription, error_count> make_catalogue() {
  std::array<ErrorDescription, error_count> rows{};
  std::size_t count = 0;
  const auto add_foreign = [&](std::uint16_t first, std::uint16_t last) {
    for (std::uint16_t number = first; number <= last; ++number) {
      rows.at(count++) = {ErrorCode{number}, InfoType::None, "", ""};
    }
  };
#define KVX10_ERROR(name, number, text, label, type) \
  rows.at(count++) = {ErrorCode::name, InfoType::type, text, label};
#define KVX10_FOREIGN_ERRORS(first, last) add_foreign(first, last);
#include <kvx10/catalogue/errors.def>
#undef KVX10_ERROR
#undef KVX10_FOREIGN_ERRORS
  return rows;
}

constexpr auto catalogue = make_catalogue();

static_assert(std::ranges::adjacent_find(catalogue, std::ranges::greater_equal{},
                                         &ErrorDescription::code) == catalogue.end(),
              "every number has one row, and the rows ascend");

}  // namespace

std::span<const ErrorDescription> error_catalogue() { return catalogue; }

const ErrorDescription* find_error_description(ErrorCode code) {
  const auto* row = std::ranges::lower_bound(catalogue, code, {}, &ErrorDescription::code);
  return row != catalogue.end() && row->code == code ? row : nullptr;
}

}  // namespace kvx10
