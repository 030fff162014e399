// The numeric PLCopen parameters: where each is kept, and what writing it involves.
#pragma once

#include <optional>

#include <kvx10/mc/parameters.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {

/// Values are in axis units.
struct ParameterRow {
  Parameter number;
  float (*read)(const McObj& axis);
  /// Puts a written value into the library's records and the axis structure. Null: read only.
  void (*adopt)(McObj& axis, float value) = nullptr;
  /// Makes the entries that give the value to the drive first. Null: it is the library's own.
  void (*enter)(ListWriter& list, McObj& axis, float value) = nullptr;
  /// Null: every value, or the drive decides.
  bool (*accepts)(const McObj& axis, float value) = nullptr;
  /// Null: on every axis.
  bool (*exists)(const McObj& axis) = nullptr;

  [[nodiscard]] bool exists_on(const McObj& axis) const {
    return exists == nullptr || exists(axis);
  }
};

/// Null for a number that no numeric parameter has.
[[nodiscard]] const ParameterRow* find_parameter(Parameter number);

}  // namespace kvx10::mc
