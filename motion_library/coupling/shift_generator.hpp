// What the blocks on a shift generator do alike: a profile generator (MPGEN) on the slave's drive
// whose output runs into an additive input of the cam automat. `ShiftFunction` (shift_function.cpp)
// and `MC_QX_OffsetVelocity` (offset_velocity.cpp) stand on it. Their instances have the members
// used here: `MpgenIndex`, `StatusPosition`, `OutputPosition`, `NextState`, `PendingErrorID`,
// `ShiftKey`, `CyclicKey`, `ListKey` and `Enable`.
#pragma once

#include <cstdint>

#include "frame/block.hpp"
#include "frame/block/pending_error.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/resources.hpp"

namespace kvx10::mc {

/// The generator's status byte.
enum class GeneratorStatus : std::uint8_t {
  Idle = 0,
  Reached = 1,
  Moving = 2,
  AtSpeed = 3,  ///< In the speed mode.
  Pending = 4,  ///< In the zone mode: the rest waits for the next zone.
};

template <class Fb>
[[nodiscard]] Dfb generator(const Fb& fb) {
  return {fb.MpgenIndex};
}

/// A coupling runs on the automat that the shift is added to.
[[nodiscard]] inline bool is_coupled(McAxisState state) {
  return state >= McAxisState::Geared && state <= McAxisState::AutomatRunning;
}

/// The coupling that the block saw last, in state `last_coupled`, has ended.
[[nodiscard]] inline bool coupling_has_ended(McAxisState state, std::uint16_t last_coupled) {
  return state <= McAxisState::SynchronizedMotion &&
         last_coupled > to_underlying(McAxisState::SynchronizedMotion);
}

template <class Fb>
[[nodiscard]] GeneratorStatus status_of(const Fb& fb, const McObj& axis) {
  return GeneratorStatus{cyclic_value<std::uint8_t>(*axis.channel, fb.StatusPosition)};
}

/// [drive units]
template <class Fb>
[[nodiscard]] std::int32_t output_of(const Fb& fb, const McObj& axis) {
  return cyclic_value<std::int32_t>(*axis.channel, fb.OutputPosition);
}

/// Takes the shift of the block's kind at its edge, under the axis's lock, and tells the couplings
/// that start whether they set it back to 0 (`mode`, a `shift_kind`). A shift taken outside a
/// coupling is set back by the next one in any case.
template <class Fb>
[[nodiscard]] Obstacle take_shift(Fb& fb, McObj& axis, FbId id, ErrorCode when_taken,
                                  std::uint16_t mode) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  if (!lockShiftFB(axis, fb.ShiftKey, id)) return fail(when_taken);
  Shift& shift = shift_of(axis, id);
  shift.mode = mode;
  if (!is_coupled(axis.state)) shift.active = true;
  return {};
}

/// Stops the generator in the state `stop`, then fails with `error`.
template <class Fb>
Step stop_then_fail(Fb& fb, ErrorCode error, StateNumber stop) {
  fb.NextState = static_cast<std::uint8_t>(CommonState::Failed);
  return undo_then_fail(fb, error, stop);
}

/// The axis and the inputs that must not change while the block is enabled: a change stops the
/// generator in `stop` before it is shown. Only the first error counts.
template <class Fb>
Obstacle watch_shift(Fb& fb, const McObj& axis, Checks checks, bool inputs_changed,
                     StateNumber stop) {
  const auto obstacle = CheckFunctSingle(
      axis, {.checks = checks, .axis_changed = axis_changed(fb), .inputs_changed = inputs_changed});
  if (!obstacle || !obstacle->is_failure()) return obstacle;
  if (fb.PendingErrorID != ErrorCode::None) return {};
  return stop_then_fail(fb, obstacle->error, stop);
}

/// Reads the generator's status and output in every cycle. Nothing once both arrive.
template <class Fb>
[[nodiscard]] Obstacle read_generator(Fb& fb, McObj& axis, FbId id) {
  const Dfb mpgen = generator(fb);
  const CycInitRecord request{
      .fb = id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey, .released = !fb.Enable};
  const CycReadEntry status{mpgen[DfbPar::MpgenStatus], 1, &fb.StatusPosition};
  const CycReadEntry output{mpgen[DfbPar::MpgenOutput], sizeof(std::int32_t), &fb.OutputPosition};
  return CyclicReadInit(axis, request, {status, output});
}

/// The end of a list that the block has waited for: it goes on in `fb.NextState`, in the next call,
/// when what the list changed shows in the cyclic data. A failed list stops the generator in
/// `stop` first, unless an error waits already: then the stop itself may be what the drive refuses.
template <class State, class Fb>
Step after_list(Fb& fb, Transfer result, State stop) {
  if (result != Transfer::Done) {
    if (fb.PendingErrorID != ErrorCode::None) return *pending_error(fb);
    return stop_then_fail(fb, ErrorCode::InvalidInput, stop);
  }
  const State next{fb.NextState};
  const auto number = to_underlying(next);
  if (number == to_underlying(CommonState::Idle) || number == to_underlying(CommonState::Failed)) {
    return pending_error(fb).value_or(idle());
  }
  return next_call(next);
}

}  // namespace kvx10::mc
