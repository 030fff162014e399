// The engine of the three jog blocks.
#pragma once

#include <kvx10/mc/jog.hpp>

#include "frame/block.hpp"
#include "frame/block/shared_engine.hpp"

namespace kvx10::mc {

/// What tells one jog block from the others.
struct JogVariant {
  FbId id;
  bool has_window = false;  ///< It positions to the end of a window in place of moving at a speed.
  bool has_target = false;  ///< It can position to a target within the period.
};

/// The members of all three blocks. Those named …Value are in drive units.
struct JogRecord {
  AxisRef Axis;
  float Velocity{}, Acceleration{}, Deceleration{};
  float FirstPosition{}, LastPosition{}, TargetPosition{};
  bool Enable{}, MoveToTarget{}, JogPositive{}, JogNegative{};

  ErrorCode ErrorID{};
  bool Active{}, Busy{}, CommandAborted{}, Error{};
  bool Jogging{}, LimitReached{}, MovingToTarget{}, TargetReached{};

  AxisRef StoredAxis;
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  float LastVelocity{}, LastAcceleration{}, LastDeceleration{};
  std::int32_t FirstPositionValue{}, LastPositionValue{}, TargetPositionValue{};
  std::int32_t MoveTarget{}, StartBase{};
  ErrorCode InternalErrorID{}, PendingErrorID{};
  std::uint8_t MoveKind{}, State{}, NextState{}, CommandNumber{}, ListKey{};
  bool MoveRunning{}, LastJogPositive{}, LastJogNegative{}, LastMoveToTarget{};
  bool ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  bool JoggingLatch{}, LimitReachedLatch{}, MovingToTargetLatch{}, TargetReachedLatch{};

  static void copy_inputs(auto& to, const auto& from) {
    KVX10_COPY_MEMBER(Axis);
    KVX10_COPY_MEMBER(Velocity);
    KVX10_COPY_MEMBER(Acceleration);
    KVX10_COPY_MEMBER(Deceleration);
    KVX10_COPY_MEMBER(FirstPosition);
    KVX10_COPY_MEMBER(LastPosition);
    KVX10_COPY_MEMBER(TargetPosition);
    KVX10_COPY_MEMBER(Enable);
    KVX10_COPY_MEMBER(MoveToTarget);
    KVX10_COPY_MEMBER(JogPositive);
    KVX10_COPY_MEMBER(JogNegative);
  }

  static void copy_state(auto& to, const auto& from) {
    KVX10_COPY_MEMBER(ErrorID);
    KVX10_COPY_MEMBER(Active);
    KVX10_COPY_MEMBER(Busy);
    KVX10_COPY_MEMBER(CommandAborted);
    KVX10_COPY_MEMBER(Error);
    KVX10_COPY_MEMBER(Jogging);
    KVX10_COPY_MEMBER(LimitReached);
    KVX10_COPY_MEMBER(MovingToTarget);
    KVX10_COPY_MEMBER(TargetReached);
    KVX10_COPY_MEMBER(StoredAxis);
    KVX10_COPY_MEMBER(VelocityValue);
    KVX10_COPY_MEMBER(AccelerationValue);
    KVX10_COPY_MEMBER(DecelerationValue);
    KVX10_COPY_MEMBER(LastVelocity);
    KVX10_COPY_MEMBER(LastAcceleration);
    KVX10_COPY_MEMBER(LastDeceleration);
    KVX10_COPY_MEMBER(FirstPositionValue);
    KVX10_COPY_MEMBER(LastPositionValue);
    KVX10_COPY_MEMBER(TargetPositionValue);
    KVX10_COPY_MEMBER(MoveTarget);
    KVX10_COPY_MEMBER(StartBase);
    KVX10_COPY_MEMBER(InternalErrorID);
    KVX10_COPY_MEMBER(PendingErrorID);
    KVX10_COPY_MEMBER(MoveKind);
    KVX10_COPY_MEMBER(State);
    KVX10_COPY_MEMBER(NextState);
    KVX10_COPY_MEMBER(CommandNumber);
    KVX10_COPY_MEMBER(ListKey);
    KVX10_COPY_MEMBER(MoveRunning);
    KVX10_COPY_MEMBER(LastJogPositive);
    KVX10_COPY_MEMBER(LastJogNegative);
    KVX10_COPY_MEMBER(LastMoveToTarget);
    KVX10_COPY_MEMBER(ActiveLatch);
    KVX10_COPY_MEMBER(BusyLatch);
    KVX10_COPY_MEMBER(AbortedLatch);
    KVX10_COPY_MEMBER(ErrorLatch);
    KVX10_COPY_MEMBER(JoggingLatch);
    KVX10_COPY_MEMBER(LimitReachedLatch);
    KVX10_COPY_MEMBER(MovingToTargetLatch);
    KVX10_COPY_MEMBER(TargetReachedLatch);
  }
};

void JogMove(JogRecord& fb, const JogVariant& variant);

}  // namespace kvx10::mc
