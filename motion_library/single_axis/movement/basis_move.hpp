// The engine of all blocks that start one movement of the drive's basis-movement generator.
#pragma once

#include <algorithm>

#include <kvx10/mc/move.hpp>

#include "frame/block.hpp"
#include "frame/block/shared_engine.hpp"

namespace kvx10::mc {

enum class Motion : std::uint8_t {
  Absolute,
  Additive,
  Velocity,
  Halt,
  LeaveCoupling,  ///< The slave of a gear or a cam goes on alone at the speed that it has.
};

/// What tells one block of this engine from the others.
struct BasisMoveVariant {
  FbId id;
  Motion motion;
  bool trigger_stop = false;  ///< A trigger edge ends the movement.
  McAxisState coupling{};     ///< For `Motion::LeaveCoupling`: the state that is left.

  /// The movement has no target.
  [[nodiscard]] constexpr bool is_continuous() const {
    return is_one_of(motion, Motion::Velocity, Motion::LeaveCoupling);
  }
};

/// The members of all the blocks. Those named …Value are in drive units.
///
/// The members that `MC_MoveAbsolute_typ` has come first and in its order, so that copying one of
/// these instances in and out takes a few wide moves rather than one for each member.
struct BasisMoveRecord {
  AxisRef Axis;
  float Position{}, Velocity{}, Acceleration{}, Deceleration{};
  kvx10::Direction Direction{};
  ErrorCode ErrorID{};

  AxisRef StoredAxis;
  kvx10::Direction DirectionValue{};
  std::uint8_t ListKey{};
  std::int32_t Target{};
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  std::uint8_t State{};
  std::int32_t TargetBase{};
  ErrorCode InternalErrorID{};
  std::uint8_t CommandNumber{}, PrevCommandNumber{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};
  bool LastExecute{}, StartRequest{}, DoneLatch{}, AbortedLatch{}, ErrorLatch{};

  // Those of the other blocks.
  float Distance{}, StopDistance{};
  kvx10::TriggerInput TriggerInput;
  bool StopMode{};
  bool InVelocity{};
  std::int32_t DistanceValue{}, StopDistanceValue{}, TargetInPeriod{};
  kvx10::TriggerInput TriggerCopy;
  bool StopModeValue{}, InVelocityLatch{};

  // A block that names its axis `Slave` ends a coupling.
  static void copy_inputs(auto& to, const auto& from) {
    KVX10_COPY_MEMBER(Axis);
    if constexpr (requires { to.Axis = from.Slave; }) to.Axis = from.Slave;
    KVX10_COPY_MEMBER(Position);
    KVX10_COPY_MEMBER(Velocity);
    KVX10_COPY_MEMBER(Acceleration);
    KVX10_COPY_MEMBER(Deceleration);
    KVX10_COPY_MEMBER(Direction);
    KVX10_COPY_MEMBER(Execute);
    KVX10_COPY_MEMBER(Distance);
    KVX10_COPY_MEMBER(StopDistance);
    KVX10_COPY_MEMBER(TriggerInput);
    KVX10_COPY_MEMBER(StopMode);
  }

  static void copy_state(auto& to, const auto& from) {
    KVX10_COPY_MEMBER(ErrorID);
    KVX10_COPY_MEMBER(StoredAxis);
    if constexpr (requires { to.StoredAxis = from.StoredSlave; }) to.StoredAxis = from.StoredSlave;
    if constexpr (requires { to.StoredSlave = from.StoredAxis; }) to.StoredSlave = from.StoredAxis;
    KVX10_COPY_MEMBER(DirectionValue);
    KVX10_COPY_MEMBER(ListKey);
    KVX10_COPY_MEMBER(Target);
    KVX10_COPY_MEMBER(VelocityValue);
    KVX10_COPY_MEMBER(AccelerationValue);
    KVX10_COPY_MEMBER(DecelerationValue);
    KVX10_COPY_MEMBER(State);
    KVX10_COPY_MEMBER(TargetBase);
    KVX10_COPY_MEMBER(InternalErrorID);
    KVX10_COPY_MEMBER(CommandNumber);
    KVX10_COPY_MEMBER(PrevCommandNumber);
    KVX10_COPY_MEMBER(Done);
    KVX10_COPY_MEMBER(Busy);
    KVX10_COPY_MEMBER(CommandAborted);
    KVX10_COPY_MEMBER(Error);
    KVX10_COPY_MEMBER(LastExecute);
    KVX10_COPY_MEMBER(StartRequest);
    KVX10_COPY_MEMBER(DoneLatch);
    KVX10_COPY_MEMBER(AbortedLatch);
    KVX10_COPY_MEMBER(ErrorLatch);
    KVX10_COPY_MEMBER(InVelocity);
    KVX10_COPY_MEMBER(DistanceValue);
    KVX10_COPY_MEMBER(StopDistanceValue);
    KVX10_COPY_MEMBER(TargetInPeriod);
    KVX10_COPY_MEMBER(TriggerCopy);
    KVX10_COPY_MEMBER(StopModeValue);
    KVX10_COPY_MEMBER(InVelocityLatch);
  }
};

/// The states of every block of this engine.
enum class BasisMoveState : std::uint8_t {
  Idle = 0,
  Send = 1,
  AwaitList = 2,
  RequestTarget = 3,  ///< An absolute move within a period asks the drive where it ends.
  AwaitTarget = 4,
  Running = 5,
  AtVelocity = 6,  ///< A velocity move stays here until it loses the axis.
  Ended = 7,
};

constexpr BlockKind<ListLock> basis_move_kind(BasisMoveVariant variant) {
  return {.id = variant.id, .finished = BasisMoveState::Ended};
}

/// The kind of a variant that is known where the block is called, as an object whose members fold.
template <BasisMoveVariant variant>
inline constexpr BlockKind<ListLock> kind_of = basis_move_kind(variant);

// Watching a movement that the drive has accepted: most of a block's calls. The functions take the
// shared record as well as an instance, so that a call of a running block need not copy one into
// the other.
namespace basis_move {

constexpr Step not_possible(BasisMoveVariant variant) {
  return fail(variant.is_continuous() ? ErrorCode::ContinuousMovementNotPossible
                                      : ErrorCode::DiscreteMovementNotPossible);
}

/// Whether a running block starts afresh with its present inputs.
[[nodiscard]] constexpr bool restarts(const auto& fb) {
  bool requested = false;
  if constexpr (requires { fb.StartRequest; }) requested = fb.StartRequest;
  return is_new_edge(fb) || (requested && is_in(fb, BasisMoveState::Running));
}

/// Of a velocity move that has been sent [drive units/s].
[[nodiscard]] constexpr float signed_speed(const auto& fb) {
  return fb.DirectionValue == Direction::Negative ? -fb.VelocityValue : fb.VelocityValue;
}

[[nodiscard]] inline bool is_at_velocity(const auto& fb, const McObj& axis) {
  // The drive's speed has been through a few roundings.
  constexpr double relative_tolerance = 4.76e-7;
  const auto tolerance =
      static_cast<float>(std::max(0.5, static_cast<double>(fb.VelocityValue) * relative_tolerance));
  const float speed = axis.app->monitor.speed;
  return speed >= signed_speed(fb) - tolerance && speed <= signed_speed(fb) + tolerance;
}

inline Step watch_velocity(auto& fb, const McObj& axis) {
  if (is_in(fb, BasisMoveState::AtVelocity)) {
    fb.InVelocityLatch = fb.Execute;
    return stay();
  }
  fb.InVelocityLatch = is_at_velocity(fb, axis);
  return fb.InVelocityLatch ? next_call(BasisMoveState::AtVelocity) : stay();
}

/// A halt goes on until the axis stands.
[[nodiscard]] inline bool is_halting(const McObj& axis) { return axis.is_moving(); }

/// A positioning goes on until the axis stands in position.
[[nodiscard]] inline bool is_positioning(const McObj& axis) {
  return axis.is_moving() || axis.app->basis.in_position == 0;
}

[[nodiscard]] inline Step watch_halt(McObj& axis) {
  if (is_halting(axis)) return stay();
  if (axis.state == McAxisState::Halting) axis.set_state(resting_state(axis));
  axis.parameters.commanded_position = axis.modulo.position;
  return done();
}

[[nodiscard]] inline Step watch_positioning(McObj& axis) {
  using enum McAxisState;
  if (is_positioning(axis)) return stay();
  if (is_one_of(axis.state, DiscreteMotion, DiscreteEventMove, ContinuousMotion,
                ContinuousEventMove)) {
    axis.set_state(StandStill);
  }
  axis.parameters.commanded_velocity = 0;
  return done();
}

inline Step watch_own_movement(auto& fb, BasisMoveVariant variant, McObj& axis) {
  if (axis.state == McAxisState::ErrorStop) return not_possible(variant);
  if (variant.motion == Motion::LeaveCoupling) return done();
  if (variant.motion == Motion::Halt) return watch_halt(axis);
  // Only the blocks that show `InVelocity` run a velocity move without a trigger stop.
  if constexpr (requires { fb.InVelocityLatch; }) {
    if (variant.motion == Motion::Velocity && !variant.trigger_stop) {
      return watch_velocity(fb, axis);
    }
  }
  return watch_positioning(axis);
}

/// The pass of the states `Running` and `AtVelocity`, unless the block `restarts`.
inline Step watch(auto& fb, BasisMoveVariant variant, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  const McObjLock lock{axis};
  if (!lock) return retry();

  if (axis.owner != Command{variant.id, fb.CommandNumber}) {
    // The blocks that leave a coupling have no `CommandAborted`.
    return variant.motion == Motion::LeaveCoupling ? fail(ErrorCode::AbortedByOtherBlock)
                                                   : aborted();
  }
  const Step step = watch_own_movement(fb, variant, axis);
  if (step.is_end()) release_axis(axis);
  return step;
}

/// A halt, a positioning or a movement that a trigger ends: watched until the axis stands.
constexpr bool ends_at_standstill(BasisMoveVariant variant) {
  if (variant.motion == Motion::LeaveCoupling) return false;
  return variant.motion != Motion::Velocity || variant.trigger_stop;
}

/// Whether `watch` answers `stay()` for a movement that ends at a standstill, having written
/// nothing: the block still owns the axis, which is not in ErrorStop, and halts or positions on.
/// False for every other answer.
template <BasisMoveVariant variant>
[[nodiscard]] bool goes_on(const auto& fb, McObj& axis) {
  if constexpr (ends_at_standstill(variant)) {
    if (restarts(fb)) return false;
    const McObjLock lock{axis};
    if (!lock) return true;  // As `watch` answers: the block tries again in its next call.
    if (axis.owner != Command{variant.id, fb.CommandNumber}) return false;
    if (axis.state == McAxisState::ErrorStop) return false;
    return variant.motion == Motion::Halt ? is_halting(axis) : is_positioning(axis);
  } else {
    return false;
  }
}

inline void show_in_velocity(auto& fb) {
  if constexpr (requires { fb.InVelocityLatch; }) {
    fb.InVelocityLatch &= is_in(fb, BasisMoveState::AtVelocity);
    fb.InVelocity = fb.InVelocityLatch;
  }
}

/// One call of a block whose movement runs, on its instance.
template <BasisMoveVariant variant, class Fb>
void watch_running(Fb& fb) {
  run_block(fb, kind_of<variant>, [&](Fb&, McObj& axis) { return watch(fb, variant, axis); });
  show_in_velocity(fb);
}

}  // namespace basis_move

void BasisMove(BasisMoveRecord& fb, const BasisMoveVariant& variant);

/// A call of a block of this engine that has something to do. The calls that watch a running
/// movement work on the instance; those that start one, a few in a movement's life, copy it into
/// the shared record.
template <BasisMoveVariant variant, class Fb>
[[gnu::noinline]] void run_basis_move_in_full(Fb& fb) {
  const bool runs = is_in(fb, BasisMoveState::Running) || is_in(fb, BasisMoveState::AtVelocity);
  if (runs && !basis_move::restarts(fb)) {
    basis_move::watch_running<variant>(fb);
  } else {
    run_shared_engine(BasisMove, fb, variant);
  }
}

/// Most calls find the movement going on, and the rest of the call apart leaves theirs short.
template <BasisMoveVariant variant, class Fb>
[[gnu::noinline]] void run_awake_basis_move(Fb& fb) {
  const auto goes_on = [](Fb& instance, McObj& axis, const KVX10AXIS_typ&) {
    return basis_move::goes_on<variant>(instance, axis);
  };
  if (keeps_watching(fb, kind_of<variant>, BasisMoveState::Running, goes_on)) {
    basis_move::show_in_velocity(fb);
  } else {
    run_basis_move_in_full<variant>(fb);
  }
}

/// One call of a block of this engine. An idle block's call ends at its test, before the registers
/// that a busy one needs are saved.
template <BasisMoveVariant variant, class Fb>
void run_basis_move(Fb* fb) {
  if (is_awake(fb)) run_awake_basis_move<variant>(*fb);
}

}  // namespace kvx10::mc
