// The engine of all blocks that start one movement of the drive's basis-movement generator.
#pragma once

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

void BasisMove(BasisMoveRecord& fb, const BasisMoveVariant& variant);

/// One call of a block of this engine.
template <class Fb>
void run_basis_move(Fb* fb, const BasisMoveVariant& variant) {
  if (is_awake(fb)) run_shared_engine(BasisMove, *fb, variant);
}

}  // namespace kvx10::mc
