// Blocks that move an axis to a position, by a distance or at a speed, and that halt it.
//
// The axis must be powered and homed. A new movement replaces the running one at once, whose block
// then shows `CommandAborted`. Speeds and ramps are positive numbers. With a limit set selected
// (`Parameter::LimitSet`), a speed or ramp of 0 stands for that set's value.
#pragma once

#include <kvx10/mc/instance.hpp>
#include <kvx10/mc/trigger.hpp>

namespace kvx10 {

/// Which way to go. An absolute move looks at it only on an axis with a period; a velocity move
/// takes the first three.
enum class Direction : std::uint8_t {
  Positive = 0,
  Negative = 1,
  Current = 2,
  ShortestWay = 3,
  BeyondPeriod = 8,  ///< The target may lie outside the period, and whole periods are travelled.

  // The same, as a target for the axis's cam automat, which a virtual axis does not take.
  AutomatPositive = 100,
  AutomatNegative = 101,
  AutomatCurrent = 102,
  AutomatShortestWay = 103,
  AutomatBeyondPeriod = 108,
};

}  // namespace kvx10

/// Moves to a position.
struct MC_MoveAbsolute_typ {
  kvx10::AxisRef Axis;
  float Position{};      ///< [units]; on an axis with a period, from 0 to below the period.
  float Velocity{};      ///< [units/s]
  float Acceleration{};  ///< [units/s²]
  float Deceleration{};  ///< [units/s²]
  kvx10::Direction Direction{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::Direction DirectionValue{};
  std::uint8_t ListKey{};
  std::int32_t Target{};
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  std::uint8_t State{};
  std::int32_t TargetBase{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t CommandNumber{}, PrevCommandNumber{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, StartRequest{}, DoneLatch{}, AbortedLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_MoveAbsolute_typ, 72, (Direction, 20), (ErrorID, 22), (Target, 32),
                    (State, 48), (InternalErrorID, 56), (Execute, 60), (ErrorLatch, 69));

/// Moves by a distance: from the target of a running discrete move, else from where the axis is.
struct MC_MoveAdditive_typ {
  kvx10::AxisRef Axis;
  float Distance{};      ///< [units]
  float Velocity{};      ///< [units/s]
  float Acceleration{};  ///< [units/s²]
  float Deceleration{};  ///< [units/s²]

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::int32_t DistanceValue{};
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  std::int32_t TargetInPeriod{}, TargetBase{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{}, CommandNumber{}, PrevCommandNumber{}, reserved{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, StartRequest{}, DoneLatch{}, AbortedLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_MoveAdditive_typ, 72, (ErrorID, 20), (TargetInPeriod, 44), (State, 54),
                    (Execute, 59), (ErrorLatch, 68));

/// Moves at a speed, and stays busy until another block takes the axis.
struct MC_MoveVelocity_typ {
  kvx10::AxisRef Axis;
  float Velocity{};      ///< [units/s], 0 or more.
  float Acceleration{};  ///< [units/s²]
  float Deceleration{};  ///< [units/s²]
  kvx10::Direction Direction{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  kvx10::Direction DirectionValue{};
  std::uint8_t ListKey{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, CommandNumber{};

  bool Execute{};
  bool InVelocity{};  ///< `Velocity` has been reached; an override is not taken into account.
  bool Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, StartRequest{}, InVelocityLatch{}, AbortedLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_MoveVelocity_typ, 52, (Direction, 16), (ErrorID, 18), (DirectionValue, 36),
                    (State, 40), (Execute, 42), (ErrorLatch, 51));

/// Brings the axis to rest. Unlike `MC_Stop`, it may be replaced by a new movement.
struct MC_Halt_typ {
  kvx10::AxisRef Axis;
  float Deceleration{};  ///< [units/s²]; 0, or more than the axis's limit, means that limit.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float DecelerationValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, CommandNumber{}, ListKey{}, reserved[3]{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, StartRequest{}, DoneLatch{}, AbortedLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_Halt_typ, 40, (ErrorID, 8), (State, 22), (Execute, 28), (ErrorLatch, 37));

/// As `MC_MoveAbsolute`, but a trigger edge on the way ends the move `StopDistance` behind it.
/// Real axes only.
struct MC_QX_MoveAbsoluteTriggStop_typ {
  kvx10::AxisRef Axis;
  kvx10::TriggerInput TriggerInput;
  float Position{};      ///< [units]
  float Velocity{};      ///< [units/s]
  float Acceleration{};  ///< [units/s²]
  float Deceleration{};  ///< [units/s²]
  kvx10::Direction Direction{};
  float StopDistance{};  ///< [units]

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::int32_t Target{};
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  std::int32_t StopDistanceValue{};
  kvx10::TriggerInput TriggerCopy;
  kvx10::Direction DirectionValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::int32_t TargetBase{};
  std::uint8_t State{}, ListKey{}, CommandNumber{}, PrevCommandNumber{};

  bool Execute{};
  bool StopMode{};  ///< Travel the whole `StopDistance`, even if that leads past the target.
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool StopModeValue{}, LastExecute{}, StartRequest{}, DoneLatch{}, AbortedLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_MoveAbsoluteTriggStop_typ, 88, (Direction, 24), (StopDistance, 28),
                    (ErrorID, 32), (TriggerCopy, 60), (State, 72), (Execute, 76), (ErrorLatch, 87));

/// As `MC_MoveAdditive`, but a trigger edge on the way ends the move `StopDistance` behind it.
/// Real axes only.
struct MC_QX_MoveAdditiveTriggStop_typ {
  kvx10::AxisRef Axis;
  kvx10::TriggerInput TriggerInput;
  float Distance{};      ///< [units]
  float Velocity{};      ///< [units/s]
  float Acceleration{};  ///< [units/s²]
  float Deceleration{};  ///< [units/s²]
  float StopDistance{};  ///< [units]

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::int32_t DistanceValue{};
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  std::int32_t StopDistanceValue{};
  kvx10::TriggerInput TriggerCopy;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};
  std::int32_t TargetBase{}, TargetInPeriod{};
  std::uint8_t ListKey{}, CommandNumber{}, PrevCommandNumber{}, reserved{};

  bool Execute{};
  bool StopMode{};  ///< Travel the whole `StopDistance`, even if that leads past the target.
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool StopModeValue{}, LastExecute{}, StartRequest{}, DoneLatch{}, AbortedLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_MoveAdditiveTriggStop_typ, 88, (StopDistance, 24), (ErrorID, 28),
                    (TriggerCopy, 56), (State, 62), (ListKey, 72), (Execute, 76), (ErrorLatch, 87));

/// Moves at a speed until a trigger edge comes, and stops `StopDistance` behind it. Real axes only.
struct MC_QX_MoveVelocityTriggStop_typ {
  kvx10::AxisRef Axis;
  kvx10::TriggerInput TriggerInput;
  float Velocity{};      ///< [units/s], 0 or more.
  float Acceleration{};  ///< [units/s²]
  float Deceleration{};  ///< [units/s²]
  kvx10::Direction Direction{};
  float StopDistance{};  ///< [units]

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  kvx10::Direction DirectionValue{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::TriggerInput TriggerCopy;
  std::uint8_t State{};
  std::int32_t StopDistanceValue{};
  std::uint8_t ListKey{}, CommandNumber{}, PrevCommandNumber{}, reserved{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, StartRequest{}, DoneLatch{}, AbortedLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_MoveVelocityTriggStop_typ, 80, (Direction, 20), (StopDistance, 24),
                    (ErrorID, 28), (TriggerCopy, 52), (State, 56), (ListKey, 64), (Execute, 68),
                    (ErrorLatch, 77));

extern "C" {
KVX10_EXPORT void MC_MoveAbsolute(MC_MoveAbsolute_typ* fb);
KVX10_EXPORT void MC_MoveAdditive(MC_MoveAdditive_typ* fb);
KVX10_EXPORT void MC_MoveVelocity(MC_MoveVelocity_typ* fb);
KVX10_EXPORT void MC_Halt(MC_Halt_typ* fb);
KVX10_EXPORT void MC_QX_MoveAbsoluteTriggStop(MC_QX_MoveAbsoluteTriggStop_typ* fb);
KVX10_EXPORT void MC_QX_MoveAdditiveTriggStop(MC_QX_MoveAdditiveTriggStop_typ* fb);
KVX10_EXPORT void MC_QX_MoveVelocityTriggStop(MC_QX_MoveVelocityTriggStop_typ* fb);
}
