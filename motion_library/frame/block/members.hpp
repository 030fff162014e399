// The members that instances have in common, reached by name whatever the block's type.
#pragma once

#include <string_view>

#include <kvx10/mc/instance.hpp>

#include "frame/block/checks.hpp"
#include "frame/block/step.hpp"
#include "frame/library.hpp"
#include "frame/locks.hpp"

namespace kvx10::mc {

/// `Execute` or `Enable`.
template <class Fb>
[[nodiscard]] constexpr bool start_input(const Fb& fb) {
  if constexpr (requires { fb.Execute; }) {
    return fb.Execute;
  } else {
    return fb.Enable;
  }
}

/// `Execute` has fallen and risen again since the block started.
template <class Fb>
[[nodiscard]] constexpr bool is_new_edge(const Fb& fb) {
  if constexpr (requires { fb.LastExecute; }) return start_input(fb) && !fb.LastExecute;
  return false;
}

/// False for a null instance and for one that has nothing to do and nothing to take back.
template <class Fb>
[[nodiscard]] constexpr bool is_awake(const Fb* fb) {
  if (fb == nullptr) return false;
  bool awake = start_input(*fb) | fb->Busy | fb->Error;
  if constexpr (requires { fb->Done; }) awake |= fb->Done;
  if constexpr (requires { fb->Valid; }) awake |= fb->Valid;
  if constexpr (requires { fb->CommandAborted; }) awake |= fb->CommandAborted;
  return awake;
}

template <class Fb>
[[nodiscard]] constexpr bool is_in(const Fb& fb, StateNumber state) {
  return fb.State == state.value;
}

/// Whether an idle block is to start now. If so, the edge is used up.
template <class Fb>
[[nodiscard]] constexpr bool take_start(Fb& fb) {
  bool starts = start_input(fb);
  if constexpr (requires { fb.LastExecute; }) fb.LastExecute = starts;
  if constexpr (requires { fb.StartRequest; }) {
    starts |= fb.StartRequest;
    fb.StartRequest = false;
  }
  return starts;
}

/// The axis that the block commands, as it was accepted at the start.
template <class Fb>
[[nodiscard]] constexpr AxisRef stored_reference(const Fb& fb) {
  if constexpr (requires { fb.StoredAxis; }) return fb.StoredAxis;
  if constexpr (requires { fb.StoredSlave; }) return fb.StoredSlave;
  return {};
}

template <class Fb>
[[nodiscard]] constexpr AxisRef stored_master_reference(const Fb& fb) {
  if constexpr (requires { fb.StoredMaster; }) return fb.StoredMaster;
  return {};
}

/// Null before the first start, and when the structure is no axis any more.
template <class Fb>
[[nodiscard]] McObj* stored_axis(const Fb& fb) {
  return the_library.find(stored_reference(fb).get());
}

template <class Fb>
[[nodiscard]] McObj* stored_master(const Fb& fb) {
  return the_library.find(stored_master_reference(fb).get());
}

/// Stores an axis input if it is valid.
[[nodiscard]] inline Obstacle accept_axis(AxisRef input, AxisRef& stored) {
  const Obstacle obstacle = fail_on(axisValid(the_library, input.get(), stored.get()));
  if (!obstacle) stored = input;
  return obstacle;
}

template <class Fb>
[[nodiscard]] Obstacle accept_axis(Fb& fb) {
  if constexpr (requires { fb.StoredAxis; }) {
    return accept_axis(fb.Axis, fb.StoredAxis);
  } else {
    return accept_axis(fb.Slave, fb.StoredSlave);
  }
}

/// With a master ParID the `Master` input may be 0, and the slave stands in for it; without one
/// it must be a valid axis. Stores the choice in `stored`.
[[nodiscard]] inline Obstacle choose_master(AxisRef master, AxisRef slave, ParId master_par_id,
                                            AxisRef& stored) {
  if (master_par_id != ParId::None && master == AxisRef{}) {
    stored = slave;
    return {};
  }
  return accept_axis(master, stored);
}

/// Chooses the master of a coupling block at its start, the accepted slave standing in for a 0
/// `Master` beside a master ParID. With a master ParID any fault of the `Master` input is
/// `AxisInvalid`.
template <class Fb>
[[nodiscard]] Obstacle accept_master(Fb& fb) {
  const Obstacle obstacle =
      choose_master(fb.Master, fb.StoredSlave, fb.MasterParID, fb.StoredMaster);
  if (obstacle && fb.MasterParID != ParId::None) return fail(ErrorCode::AxisInvalid);
  return obstacle;
}

template <class Fb>
[[nodiscard]] constexpr bool axis_changed(const Fb& fb) {
  if constexpr (requires { fb.StoredAxis; }) {
    return fb.Axis != fb.StoredAxis;
  } else {
    return fb.Slave != fb.StoredSlave;
  }
}

/// `CheckFunctSingle` for checks that include `Check::AxisUnchanged`.
template <class Fb>
[[nodiscard]] Obstacle check(const Fb& fb, const McObj& axis, Checks checks) {
  return CheckFunctSingle(axis, {.checks = checks, .axis_changed = axis_changed(fb)});
}

namespace skeleton {

template <class Fb>
[[nodiscard]] constexpr ErrorCode& error_of(Fb& fb) {
  if constexpr (requires { fb.InternalErrorID; }) {
    return fb.InternalErrorID;
  } else {
    return fb.ErrorID;
  }
}

template <class Fb>
[[nodiscard]] constexpr bool was_aborted(const Fb& fb) {
  if constexpr (requires { fb.AbortedLatch; }) return fb.AbortedLatch;
  return false;
}

template <class Fb>
constexpr void clear_outputs(Fb& fb) {
  if constexpr (requires { fb.Done; }) fb.Done = false;
  if constexpr (requires { fb.Valid; }) fb.Valid = false;
  if constexpr (requires { fb.Active; }) fb.Active = false;
}

/// The latches that the skeleton keeps itself, by the functions below and in skeleton.hpp.
[[nodiscard]] consteval bool is_skeleton_latch(std::string_view name) {
  return name == "DoneLatch" || name == "ValidLatch" || name == "ActiveLatch" ||
         name == "AbortedLatch" || name == "ErrorLatch" || name == "BusyLatch";
}

template <class Fb>
constexpr void clear_latches(Fb& fb) {
  if constexpr (requires { fb.DoneLatch; }) fb.DoneLatch = false;
  if constexpr (requires { fb.ValidLatch; }) fb.ValidLatch = false;
  if constexpr (requires { fb.ActiveLatch; }) fb.ActiveLatch = false;
}

}  // namespace skeleton

}  // namespace kvx10::mc
