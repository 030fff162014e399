// Blocks that prepare a movement which the drive starts by itself when an event occurs: when the
// value of a drive parameter, the event source, crosses 0.
//
// The drive watches the source with a comparator and starts the movement without the controller.
// While it waits for the event the block shows `EventArmed`. The axis must be powered and homed.
#pragma once

#include <kvx10/mc/instance.hpp>
#include <kvx10/mc/move.hpp>

namespace kvx10 {

/// How the drive's event start behaves.
enum class EventMoveMode : std::uint16_t {
  Once = 1,         ///< One movement, on the first event; the block then ends with `Done`.
  EveryEvent = 2,   ///< A movement on every event, each only after the last one has ended.
  Immediately = 3,  ///< A movement on every event, also one that comes while the last still runs.
};

/// Which comparison of the source with 0 is the event.
enum class EventCompare : std::uint8_t { Above = 0, Window = 1 };

struct EventInput {
  ParId EventSourceParID{};  ///< The drive parameter whose value triggers the movement.
  EventCompare EventCompareSelect{};
  std::uint8_t reserved{};
};
KVX10_ASSERT_LAYOUT(EventInput, 4, (EventCompareSelect, 2));

}  // namespace kvx10

/// Moves to a position when the event occurs.
struct MC_QX_EventMoveAbsolute_typ {
  kvx10::AxisRef Axis;
  kvx10::EventInput EventInput;
  float Position{};      ///< [units]; on an axis with a period within it, unless `BeyondPeriod`.
  float Velocity{};      ///< [units/s]
  float Acceleration{};  ///< [units/s²]
  float Deceleration{};  ///< [units/s²]
  kvx10::Direction Direction{};  ///< Only on an axis with a period: 0 to 3, or 8.
  kvx10::EventMoveMode Mode{};
  kvx10::ParId PositionParID{};  ///< A drive parameter that holds the target in its place; 0: none.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::EventInput EventInputValue;
  std::int32_t PositionValue{};
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  kvx10::EventMoveMode ModeValue{};
  kvx10::ParId PositionParIDValue{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::Direction DirectionValue{};
  std::uint8_t reserved{};
  std::int32_t TargetBase{};
  std::uint16_t CmpInstance{}, VarInstance{};
  std::uint16_t ReadPosition{};
  std::uint8_t ReadRecord{}, FrameSnapshot{}, State{}, CyclicKey{}, ListKey{}, CommandNumber{};
  std::uint8_t PrevCommandNumber{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};
  bool EventArmed{};  ///< The drive waits for the event.

  // Internal
  bool LastExecute{}, DoneLatch{}, EventArmedLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  bool StartPending{}, MoveStarted{}, StatusStale{};
};
KVX10_ASSERT_LAYOUT(MC_QX_EventMoveAbsolute_typ, 96, (EventInput, 4), (Direction, 24), (Mode, 26),
                    (PositionParID, 28), (ErrorID, 30), (StoredAxis, 32), (PositionValue, 40),
                    (ModeValue, 56), (InternalErrorID, 60), (DirectionValue, 62), (TargetBase, 64),
                    (CmpInstance, 68), (ReadPosition, 72), (FrameSnapshot, 75), (State, 76),
                    (PrevCommandNumber, 80), (Execute, 81), (EventArmed, 86), (LastExecute, 87),
                    (StatusStale, 95));

/// Moves by a distance when the event occurs.
struct MC_QX_EventMoveAdditive_typ {
  kvx10::AxisRef Axis;
  kvx10::EventInput EventInput;
  float Distance{};      ///< [units]
  float Velocity{};      ///< [units/s]
  float Acceleration{};  ///< [units/s²]
  float Deceleration{};  ///< [units/s²]
  kvx10::EventMoveMode Mode{};
  /// A drive parameter that holds the distance in its place, in `Once` the absolute target; 0:
  /// none.
  kvx10::ParId DistanceParID{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  std::uint8_t reserved[2]{};
  kvx10::AxisRef StoredAxis;
  kvx10::EventInput EventInputValue;
  std::int32_t DistanceValue{};
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  kvx10::EventMoveMode ModeValue{};
  kvx10::ParId DistanceParIDValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t reserved_2[2]{};
  std::int32_t TargetBase{}, TargetInPeriod{};
  std::uint16_t CmpInstance{}, VarInstance{};
  std::uint16_t ReadPosition{};
  std::uint8_t ReadRecord{}, FrameSnapshot{}, State{}, CyclicKey{}, ListKey{}, CommandNumber{};
  std::uint8_t PrevCommandNumber{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};
  bool EventArmed{};  ///< The drive waits for the event.

  // Internal
  bool LastExecute{}, DoneLatch{}, EventArmedLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  bool StartPending{}, MoveStarted{}, StatusStale{};
};
KVX10_ASSERT_LAYOUT(MC_QX_EventMoveAdditive_typ, 100, (Mode, 24), (DistanceParID, 26),
                    (ErrorID, 28), (StoredAxis, 32), (DistanceValue, 40), (ModeValue, 56),
                    (InternalErrorID, 60), (TargetBase, 64), (TargetInPeriod, 68),
                    (CmpInstance, 72), (ReadPosition, 76), (State, 80), (PrevCommandNumber, 84),
                    (Execute, 85), (EventArmed, 90), (StatusStale, 99));

/// Moves at a speed when the event occurs, and goes on until another block takes the axis.
struct MC_QX_EventMoveVelocity_typ {
  kvx10::AxisRef Axis;
  kvx10::EventInput EventInput;
  float Velocity{};              ///< [units/s], not below 0.
  float Acceleration{};          ///< [units/s²]
  float Deceleration{};          ///< [units/s²]
  kvx10::Direction Direction{};  ///< `Positive`, `Negative` or `Current`.
  kvx10::EventMoveMode Mode{};   ///< `Once` or `Immediately`.
  kvx10::ParId VelocityParID{};  ///< A drive parameter that holds the speed in its place; 0: none.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::EventInput EventInputValue;
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  kvx10::Direction DirectionValue{};
  std::uint8_t CyclicKey{}, ListKey{}, reserved{};
  kvx10::EventMoveMode ModeValue{};
  kvx10::ParId VelocityParIDValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint16_t CmpInstance{}, VarInstance{};
  std::uint16_t ReadPosition{};
  std::uint8_t ReadRecord{}, reserved_2{};
  std::uint16_t SpeedReadPosition{};
  std::uint8_t SpeedReadRecord{}, FrameSnapshot{}, State{}, CommandNumber{};

  bool Execute{};
  bool InVelocity{}, Busy{}, CommandAborted{}, Error{};
  bool EventArmed{};  ///< The drive waits for the event.

  // Internal
  bool LastExecute{}, InVelocityLatch{}, EventArmedLatch{}, BusyLatch{}, AbortedLatch{};
  bool ErrorLatch{}, StartPending{}, MoveStarted{}, StatusStale{};
};
KVX10_ASSERT_LAYOUT(MC_QX_EventMoveVelocity_typ, 88, (Direction, 20), (Mode, 22),
                    (VelocityParID, 24), (ErrorID, 26), (StoredAxis, 28), (VelocityValue, 36),
                    (DirectionValue, 48), (CyclicKey, 49), (ModeValue, 52), (InternalErrorID, 56),
                    (CmpInstance, 58), (ReadPosition, 62), (SpeedReadPosition, 66),
                    (FrameSnapshot, 69), (State, 70), (Execute, 72), (EventArmed, 77),
                    (StatusStale, 86));

extern "C" {
KVX10_EXPORT void MC_QX_EventMoveAbsolute(MC_QX_EventMoveAbsolute_typ* fb);
KVX10_EXPORT void MC_QX_EventMoveAdditive(MC_QX_EventMoveAdditive_typ* fb);
KVX10_EXPORT void MC_QX_EventMoveVelocity(MC_QX_EventMoveVelocity_typ* fb);
}
