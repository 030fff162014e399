// Parameters that belong to no component: user values, constants, status words, the boot state.
#pragma once

#include <array>
#include <cstdint>

namespace kvx10::gdv {

class ParameterTable;

/// Stored as written, for the application to use as it likes.
struct GeneralValues {
  std::array<std::int32_t, 2> user_integers{};
  std::array<float, 2> user_reals{};
  std::int32_t test_index = 0;
  std::int32_t test_integer = 0;
  float test_real = 0;
};

void add_general_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
