// Blocks that command an axis in every cycle: the drive follows a set position or a set speed
// that the block sends it each time it is called, or that the application writes into a drive
// parameter itself. Dropping `Enable` halts the axis with `Deceleration`. The axis must be powered
// and homed.
#pragma once

#include <kvx10/mc/instance.hpp>
#include <kvx10/mc/move.hpp>

namespace kvx10 {

/// How the drive starts to follow.
enum class CyclicStartMode : std::uint8_t { Standard = 0, Alternative = 1 };

}  // namespace kvx10

/// Follows a set position.
struct MC_QX_MoveCyclicPosition_typ {
  kvx10::AxisRef Axis;
  std::int32_t CyclicPositionWhole{};    ///< [units] The set position's whole part.
  float CyclicPositionFraction{};        ///< [units] Added to it.
  float Velocity{};                      ///< [units/s] The speed limit.
  float Acceleration{}, Deceleration{};  ///< [units/s²]
  /// A drive parameter that the application fills with the set position; 0: the block sends it.
  kvx10::ParId CyclicParID{};

  kvx10::ErrorCode ErrorID{};
  kvx10::ParId SetValueParID{};  ///< The parameter that the drive follows, while it does.

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode PendingErrorID{};  ///< Shown once the axis has halted.
  std::uint8_t reserved[2]{};
  std::int32_t PositionValue{};
  float PositionFraction{}, VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  kvx10::ParId CyclicParIDValue{};
  bool BusyLatch{}, AbortedLatch{}, ErrorLatch{}, ActiveLatch{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::ParId SetValueParIDValue{};
  std::uint16_t ReceiveChannel{};
  std::uint8_t RetryCount{}, reserved_2[2]{}, ReceiveKey{}, ListKey{}, CommandNumber{}, State{};
  std::uint8_t reserved_3{};

  bool Enable{};
  bool Active{}, Busy{}, CommandAborted{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_MoveCyclicPosition_typ, 88, (CyclicParID, 24), (ErrorID, 26),
                    (SetValueParID, 28), (StoredAxis, 32), (PositionValue, 40),
                    (CyclicParIDValue, 60), (BusyLatch, 62), (ActiveLatch, 65),
                    (InternalErrorID, 66), (ReceiveChannel, 70), (RetryCount, 72), (ReceiveKey, 75),
                    (State, 78), (Enable, 80), (Error, 84));

/// Follows a set position, with an additive parameter and the choice of interpolation.
struct MC_QX_MoveCyclicPositionExt_typ {
  kvx10::AxisRef Axis;
  std::int32_t CyclicPositionWhole{};    ///< [units]
  float CyclicPositionFraction{};        ///< [units]
  std::uint8_t InterpolationMode{};      ///< 0 to 4, of the drive's receive channel.
  float Velocity{};                      ///< [units/s]
  float Acceleration{}, Deceleration{};  ///< [units/s²]
  kvx10::ParId CyclicParID{};
  kvx10::ParId AdditiveParID{};  ///< A drive parameter added to the set position; 0: none.
  kvx10::CyclicStartMode StartMode{};
  std::uint8_t SynchronizedMode{};  ///< 1: the axis is SynchronizedMotion, at 100 % override.
  std::uint8_t reserved_0[2]{};

  kvx10::ErrorCode ErrorID{};
  kvx10::ParId SetValueParID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::int32_t PositionValue{};
  float PositionFraction{}, VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  kvx10::ParId CyclicParIDValue{}, AdditiveParIDValue{};
  kvx10::CyclicStartMode StartModeValue{};
  std::uint8_t SynchronizedModeValue{};
  kvx10::ErrorCode PendingErrorID{};
  std::uint8_t InterpolationModeValue{};
  bool ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  std::uint8_t CommandNumber{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::ParId SetValueParIDValue{};
  std::uint16_t ReceiveChannel{};
  std::uint8_t reserved_2{}, ReceiveKey{};
  std::uint16_t ArithInstance{};
  std::uint8_t ListKey{}, State{}, RetryCount{}, reserved_3{};

  bool Enable{};
  bool Active{}, Busy{}, CommandAborted{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_MoveCyclicPositionExt_typ, 100, (InterpolationMode, 12), (Velocity, 16),
                    (CyclicParID, 28), (AdditiveParID, 30), (StartMode, 32), (SynchronizedMode, 33),
                    (ErrorID, 36), (StoredAxis, 40), (PositionValue, 44), (CyclicParIDValue, 64),
                    (StartModeValue, 68), (InterpolationModeValue, 72), (ActiveLatch, 73),
                    (CommandNumber, 77), (InternalErrorID, 78), (ReceiveChannel, 82),
                    (ReceiveKey, 85), (ArithInstance, 86), (ListKey, 88), (State, 89),
                    (RetryCount, 90), (Enable, 92), (Error, 96));

/// Follows a set speed.
struct MC_QX_MoveCyclicVelocity_typ {
  kvx10::AxisRef Axis;
  float CyclicVelocity{};        ///< [units/s], in the direction of `Direction`.
  kvx10::Direction Direction{};  ///< `Positive`, `Negative`, or `Current` as the axis last moved.
  float Acceleration{}, Deceleration{};  ///< [units/s²]
  kvx10::ParId CyclicParID{};            ///< A drive parameter that the application fills; 0: none.

  kvx10::ErrorCode ErrorID{};
  kvx10::ParId SetValueParID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float VelocityValue{};
  kvx10::Direction DirectionValue{};
  float AccelerationValue{}, DecelerationValue{};
  kvx10::ParId CyclicParIDValue{};
  bool ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::ParId SetValueParIDValue{};
  std::uint8_t ListKey{}, CommandNumber{};
  kvx10::ErrorCode PendingErrorID{};  ///< Shown once the axis has halted.
  std::uint8_t reserved[2]{};
  std::uint16_t ReceiveChannel{};
  std::uint8_t RetryCount{}, reserved_2[2]{}, ReceiveKey{};
  std::uint16_t ArithInstance{};
  std::uint8_t State{}, reserved_3[3]{};

  bool Enable{};
  bool Active{}, Busy{}, CommandAborted{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_MoveCyclicVelocity_typ, 84, (Direction, 8), (Acceleration, 12),
                    (CyclicParID, 20), (ErrorID, 22), (SetValueParID, 24), (StoredAxis, 28),
                    (VelocityValue, 32), (DirectionValue, 36), (AccelerationValue, 40),
                    (CyclicParIDValue, 48), (ActiveLatch, 50), (InternalErrorID, 54),
                    (SetValueParIDValue, 56), (ListKey, 58), (CommandNumber, 59),
                    (ReceiveChannel, 64), (RetryCount, 66), (ReceiveKey, 69), (ArithInstance, 70),
                    (State, 72), (Enable, 76), (Error, 80));

/// Follows a set speed, with an additive parameter and the choice of interpolation.
struct MC_QX_MoveCyclicVelocityExt_typ {
  kvx10::AxisRef Axis;
  float CyclicVelocity{};  ///< [units/s]
  kvx10::Direction Direction{};
  std::uint8_t InterpolationMode{};  ///< 0 to 4, of the drive's receive channel.
  std::uint8_t reserved[6]{};
  float Acceleration{}, Deceleration{};  ///< [units/s²]
  kvx10::ParId CyclicParID{};
  kvx10::ParId AdditiveParID{};  ///< A drive parameter added to the set speed; 0: none.
  kvx10::CyclicStartMode StartMode{};

  kvx10::ErrorCode ErrorID{};
  kvx10::ParId SetValueParID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float VelocityValue{};
  kvx10::ErrorCode PendingErrorID{};
  std::uint8_t reserved_2[2]{};
  float AccelerationValue{}, DecelerationValue{};
  kvx10::ParId CyclicParIDValue{}, AdditiveParIDValue{};
  kvx10::CyclicStartMode StartModeValue{};
  std::uint8_t reserved_3[3]{};
  kvx10::Direction DirectionValue{};
  std::uint8_t InterpolationModeValue{};
  bool ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::ParId SetValueParIDValue{};
  std::uint8_t ListKey{}, CommandNumber{};
  std::uint16_t ReceiveChannel{};
  std::uint8_t reserved_4{}, ReceiveKey{};
  std::uint16_t ArithInstance{};
  std::uint8_t State{}, RetryCount{};

  bool Enable{};
  bool Active{}, Busy{}, CommandAborted{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_MoveCyclicVelocityExt_typ, 92, (InterpolationMode, 9), (Acceleration, 16),
                    (CyclicParID, 24), (AdditiveParID, 26), (StartMode, 28), (ErrorID, 30),
                    (StoredAxis, 36), (VelocityValue, 40), (AccelerationValue, 48),
                    (CyclicParIDValue, 56), (StartModeValue, 60), (DirectionValue, 64),
                    (ActiveLatch, 66), (InternalErrorID, 70), (SetValueParIDValue, 72),
                    (ListKey, 74), (ReceiveChannel, 76), (ReceiveKey, 79), (ArithInstance, 80),
                    (State, 82), (RetryCount, 83), (Enable, 84), (Error, 88));

extern "C" {
KVX10_EXPORT void MC_QX_MoveCyclicPosition(MC_QX_MoveCyclicPosition_typ* fb);
KVX10_EXPORT void MC_QX_MoveCyclicPositionExt(MC_QX_MoveCyclicPositionExt_typ* fb);
KVX10_EXPORT void MC_QX_MoveCyclicVelocity(MC_QX_MoveCyclicVelocity_typ* fb);
KVX10_EXPORT void MC_QX_MoveCyclicVelocityExt(MC_QX_MoveCyclicVelocityExt_typ* fb);
}
