/// The commands that start and stop a movement with the values in the axis structure.
#pragma once

#include <cstdint>

#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;

/// The drive's numbers for how a movement ends.
enum class MoveEnd : std::uint8_t { AsPlanned = 0, AfterTrigger = 1, AfterTriggerOrRest = 2 };

/// The subject of a basis movement, taken apart.
struct MoveKind {
  Subject basic;  ///< Relative, absolute, negative or positive.
  MoveEnd end;
};

constexpr MoveKind move_kind_of(Subject subject) {
  using enum Subject;
  switch (subject) {
    case RelativeMoveToTrigger: return {RelativeMove, MoveEnd::AfterTrigger};
    case AbsoluteMoveToTrigger: return {AbsoluteMove, MoveEnd::AfterTrigger};
    case NegativeMoveToTrigger: return {NegativeMove, MoveEnd::AfterTrigger};
    case PositiveMoveToTrigger: return {PositiveMove, MoveEnd::AfterTrigger};
    case RelativeMoveToTriggerWithRest: return {RelativeMove, MoveEnd::AfterTriggerOrRest};
    case AbsoluteMoveToTriggerWithRest: return {AbsoluteMove, MoveEnd::AfterTriggerOrRest};
    default: return {subject, MoveEnd::AsPlanned};
  }
}

/// Starts a homing or a basis movement, after sending its parameters if the action asks for that.
[[nodiscard]] Progress cmd_move(NcObj& object);

/// A stop or a halt.
[[nodiscard]] Progress hprio_cmd_move_stop(NcObj& object);

}  // namespace kvx10::nc
