// Blocks that move an axis for as long as a button is held.
//
// The axis moves while exactly one of `JogPositive` and `JogNegative` is true, and halts when both
// or neither are, or when `Enable` falls. A changed speed or ramp takes effect at once.
#pragma once

#include <kvx10/mc/instance.hpp>

/// Jogs at a speed.
struct MC_QX_JogVelocity_typ {
  kvx10::AxisRef Axis;
  float Velocity{};      ///< [units/s]
  float Acceleration{};  ///< [units/s²]
  float Deceleration{};  ///< [units/s²]

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  std::uint8_t reserved{};
  bool LastJogPositive{}, LastJogNegative{};
  bool ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{}, JoggingLatch{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t MoveKind{}, State{}, NextState{};
  bool MoveRunning{};
  std::uint8_t CommandNumber{}, ListKey{};
  kvx10::ErrorCode PendingErrorID{};
  float LastVelocity{}, LastAcceleration{}, LastDeceleration{};

  bool Enable{}, JogPositive{}, JogNegative{};
  bool Active{}, Busy{}, CommandAborted{}, Error{};
  bool Jogging{};  ///< A movement of this block runs.
};
KVX10_ASSERT_LAYOUT(MC_QX_JogVelocity_typ, 76, (ErrorID, 16), (InternalErrorID, 44), (State, 47),
                    (PendingErrorID, 52), (Enable, 68), (Jogging, 75));

/// Jogs within a window, and comes to rest exactly at its ends.
struct MC_QX_JogLimitPosition_typ {
  kvx10::AxisRef Axis;
  float Velocity{};       ///< [units/s]
  float Acceleration{};   ///< [units/s²]
  float Deceleration{};   ///< [units/s²]
  float FirstPosition{};  ///< [units], taken when `Enable` rises.
  float LastPosition{};   ///< [units], above `FirstPosition`; taken when `Enable` rises.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  std::int32_t FirstPositionValue{}, LastPositionValue{};
  std::uint8_t reserved{};
  bool LastJogPositive{}, LastJogNegative{};
  bool ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{}, JoggingLatch{};
  kvx10::ErrorCode InternalErrorID{};
  bool LimitReachedLatch{};
  std::uint8_t MoveKind{}, State{}, NextState{}, CommandNumber{}, ListKey{};
  float LastVelocity{}, LastAcceleration{}, LastDeceleration{};
  std::int32_t MoveTarget{}, StartBase{}, reserved_2{};
  kvx10::ErrorCode PendingErrorID{};
  bool MoveRunning{};
  std::uint8_t reserved_3{};

  bool Enable{}, JogPositive{}, JogNegative{};
  bool Active{}, Busy{}, CommandAborted{}, Error{};
  bool Jogging{};       ///< A movement of this block runs.
  bool LimitReached{};  ///< The axis rests at the end that the held button leads to.
};
KVX10_ASSERT_LAYOUT(MC_QX_JogLimitPosition_typ, 108, (ErrorID, 24), (InternalErrorID, 60),
                    (State, 64), (MoveTarget, 80), (MoveRunning, 94), (Enable, 96),
                    (LimitReached, 104));

/// Jogs an axis with a period at a speed or, while `MoveToTarget` is true, up to a position.
struct MC_QX_JogTargetPosition_typ {
  kvx10::AxisRef Axis;
  float Velocity{};        ///< [units/s]
  float Acceleration{};    ///< [units/s²]
  float Deceleration{};    ///< [units/s²]
  float TargetPosition{};  ///< [units], from 0 to the period; taken when `Enable` rises.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  std::int32_t TargetPositionValue{};
  std::uint8_t reserved{};
  bool LastMoveToTarget{}, LastJogPositive{}, LastJogNegative{};
  bool ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  bool JoggingLatch{}, MovingToTargetLatch{}, TargetReachedLatch{};
  std::uint8_t State{}, NextState{}, MoveKind{}, CommandNumber{}, ListKey{};
  bool MoveRunning{};
  float LastVelocity{}, LastAcceleration{}, LastDeceleration{};
  std::int32_t StartBase{}, reserved_2{}, MoveTarget{};
  kvx10::ErrorCode PendingErrorID{};
  std::uint16_t reserved_3{};

  bool Enable{}, MoveToTarget{}, JogPositive{}, JogNegative{};
  bool Active{}, Busy{}, CommandAborted{}, Error{};
  bool Jogging{};  ///< A movement of this block runs.
  bool MovingToTarget{}, TargetReached{};
};
KVX10_ASSERT_LAYOUT(MC_QX_JogTargetPosition_typ, 104, (ErrorID, 20), (InternalErrorID, 52),
                    (State, 57), (MoveRunning, 62), (MoveTarget, 84), (Enable, 92),
                    (TargetReached, 102));

extern "C" {
KVX10_EXPORT void MC_QX_JogVelocity(MC_QX_JogVelocity_typ* fb);
KVX10_EXPORT void MC_QX_JogLimitPosition(MC_QX_JogLimitPosition_typ* fb);
KVX10_EXPORT void MC_QX_JogTargetPosition(MC_QX_JogTargetPosition_typ* fb);
}
