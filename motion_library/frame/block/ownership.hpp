// Which block commands an axis.
//
// A block announces its command when it sends it and becomes the owner when the drive has accepted
// it. There is no queue: a block is aborted as soon as it sees a newer command in place of its own.
//
// `McObj::state` and `owner` are written only by whoever holds the axis's `McObjLock`, which a
// `ListTransaction` holds too. A block takes it around a check and the write that rests on it, as
// in `take_ownership`. The begin-of-cycle hook, which on a controller that preempts may cut into a
// block anywhere, follows the axis only with the lock in hand (`run_axis`); finding it taken, it
// leaves the axis to its next cycle. Its writes (an ErrorStop for a lost drive or power, the state
// that follows the drive's movement) are made from what the drive shows, which it shows still then,
// and the position catches up by a period a cycle. So an ErrorStop that the hook sets can never be
// overwritten by a block that checked the state before it came. Only its marks of a structure that
// no longer points back and of an object that is not deployed come before the lock: they write the
// init state alone, which blocks read without the lock in any case.
//
// A block holds the lock only for a moment of one call. A task that ends while it holds it leaves
// it taken: the hook, locked out for `abandoned_lock_cycles` in a row, gives it back once the
// drive has gone away, as it gives back every other lock of the axis then, so that the axis stops
// with an error and comes up again with its drive.
#pragma once

#include <cstdint>

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// Makes a new command the last one, and returns its number for the block to keep.
inline std::uint8_t announce_command(McObj& axis, FbId fb) {
  axis.last.fb = fb;
  return ++axis.last.number;
}

/// The same, and says which state the command will bring.
inline std::uint8_t announce_command(McObj& axis, FbId fb, McAxisState pending_state) {
  axis.pending_state = pending_state;
  return announce_command(axis, fb);
}

/// Makes an accepted command the owner, unless a stop or an error has come first.
inline bool take_ownership(McObj& axis, Command command, McAxisState state) {
  if (is_one_of(axis.state, McAxisState::Stopping, McAxisState::ErrorStop)) return false;
  axis.owner = command;
  axis.set_state(state);
  return true;
}

/// Takes the axis at once from its owner and from every block that is about to become one.
inline std::uint8_t seize_axis(McObj& axis, FbId fb) {
  axis.owner.fb = fb;
  ++axis.owner.number;
  axis.last = axis.owner;
  return axis.owner.number;
}

/// The owner's command has ended.
inline void release_axis(McObj& axis) { axis.owner.fb = FbId::None; }

/// A command that brought or announced `state` has ended, or was refused, with the axis at rest:
/// nobody owns the axis, `state` gives way to StandStill, and no velocity is commanded.
inline void release_at_rest(McObj& axis, McAxisState state) {
  release_axis(axis);
  if (axis.state == state) axis.set_state(McAxisState::StandStill);
  axis.parameters.commanded_velocity = 0;
}

/// The state of the axis with its power off. A virtual axis has no controller to switch off.
[[nodiscard]] inline McAxisState off_state(const McObj& axis) {
  return axis.is_virtual() ? McAxisState::StandStill : McAxisState::Disabled;
}

/// The state of the axis when it comes to rest now.
[[nodiscard]] inline McAxisState resting_state(const McObj& axis) {
  return axis.controller_on() ? McAxisState::StandStill : off_state(axis);
}

}  // namespace kvx10::mc
