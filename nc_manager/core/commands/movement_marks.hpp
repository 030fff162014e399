/// The life of an axis's `MovementMarks`, from the action that starts or stops a movement to the
/// first status word that can know of it.
#pragma once

#include "core/records/records.hpp"

namespace kvx10::nc {

/// Shows what has been asked for in place of what the drive reports.
inline void hold_movement(NcObj& object, Movement shown) {
  MovementMarks& marks = object.cycle().marks;
  marks.held = true;
  marks.command_ended = false;
  object.extension().saved_movement = object.axis().movement;
  object.axis().movement = shown;
}

inline void accept_start(NcObj& object, Movement shown) {
  hold_movement(object, shown);
  object.cycle().marks.start_requested = true;
}

inline void accept_stop(NcObj& object, Movement shown) {
  hold_movement(object, shown);
  object.cycle().marks.stop_requested = true;
}

/// Whether a start that has not reached the drive yet must not reach it any more.
inline bool start_is_overtaken(const MovementMarks& marks) {
  return marks.stop_requested || !marks.start_requested;
}

/// `in_effect` says whether the structure is to go on showing the start. A stop that has come in
/// meanwhile has the last word.
inline void end_start(NcObj& object, bool in_effect) {
  MovementMarks& marks = object.cycle().marks;
  marks.start_requested = false;
  if (marks.stop_requested) return;
  if (!in_effect) object.axis().movement = object.extension().saved_movement;
  marks.command_ended = true;
}

inline void end_stop(NcObj& object, bool in_effect) {
  if (!in_effect) object.axis().movement = object.extension().saved_movement;
  MovementMarks& marks = object.cycle().marks;
  marks.stop_requested = marks.start_requested = false;
  marks.command_ended = true;
}

inline void release_hold_when_through(MovementMarks& marks) {
  if (marks.command_ended && !marks.stop_requested && !marks.start_requested) {
    marks.held = marks.command_ended = false;
  }
}

}  // namespace kvx10::nc
