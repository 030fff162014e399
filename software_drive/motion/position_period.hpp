// The position period of a rotary or endless axis: which period it is in, and which one a target
// within the period means.
#pragma once

#include <cstdint>

#include <kvx10/gdv/int_flo.hpp>

#include "runtime/cyclic_list.hpp"

namespace kvx10::gdv {

enum class PeriodDirection : std::uint32_t {
  Positive = 0,
  Negative = 1,
  Present = 2,
  ShortestWay = 3,
  WithinPeriod = 8,  ///< In the period in which the axis could stop.
};

struct PositionPeriod {
  static constexpr std::int32_t max_length = 1 << 30;

  /// Follows the position by at most one period, every cycle.
  void cyclic_modulo_offset_fct(IntFlo position);

  /// Finds the period afresh, after the position has jumped.
  void reset_modulo_offset(IntFlo position);

  /// The absolute position that `target` stands for, for an axis at `position` that moves at
  /// `speed` (units per cycle) and brakes with `deceleration` (units per cycle²).
  std::int64_t init_cmd_modulo_move(std::int32_t target, IntFlo position, float speed,
                                    float deceleration) const;

  std::int32_t length = max_length - 1;
  std::int32_t offset = 0;  ///< Where the present period begins.
  PeriodDirection direction = PeriodDirection::Positive;
  CycFctElement element;
};

}  // namespace kvx10::gdv
