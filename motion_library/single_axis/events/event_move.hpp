// The engine of the three blocks whose movement the drive starts on an event.
#pragma once

#include <kvx10/mc/event_move.hpp>

#include "frame/block.hpp"
#include "frame/block/shared_engine.hpp"

namespace kvx10::mc {

// Velocity is the one kind without a target. A further enumerator would count as having one, since
// is_discrete() tests for Velocity alone.
enum class EventMotion : std::uint8_t { Absolute, Additive, Velocity };

// All that tells the three blocks apart inside the engine. Each block builds its own variant anew
// on every call, so nothing in it lasts from one call to the next.
struct EventMoveVariant {
  FbId id;
  EventMotion motion;

  /// The movement has a target, and ends there.
  [[nodiscard]] constexpr bool is_discrete() const { return motion != EventMotion::Velocity; }
};

/// The members of all three blocks. Those named …Value are in drive units.
struct EventMoveRecord {
  // The inputs, down to Execute. A new one must also be listed in copy_inputs().
  AxisRef Axis;
  // The type needs its namespace because the member bears the same name, which hides the type
  // inside this struct. Direction and the matching Value members need it for the same reason.
  kvx10::EventInput EventInput;
  float Position{}, Distance{}, Velocity{}, Acceleration{}, Deceleration{};
  kvx10::Direction Direction{};
  EventMoveMode Mode{};
  ParId PositionParID{}, DistanceParID{}, VelocityParID{};
  bool Execute{};

  // The outputs. They travel with the internal state in copy_state(), not with the inputs.
  ErrorCode ErrorID{};
  bool Done{}, InVelocity{}, Busy{}, CommandAborted{}, Error{}, EventArmed{};

  // From here on, what the engine keeps for itself. A member added here must be added to
  // copy_state() too, or that function leaves it behind.
  AxisRef StoredAxis;
  kvx10::EventInput EventInputValue;
  // Positions and distances are whole drive units in 32 bits, while the speed and the ramps below
  // keep their fractions as floats.
  std::int32_t PositionValue{}, DistanceValue{}, TargetBase{}, TargetInPeriod{};
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  EventMoveMode ModeValue{};
  ParId PositionParIDValue{}, DistanceParIDValue{}, VelocityParIDValue{};
  ErrorCode InternalErrorID{};
  kvx10::Direction DirectionValue{};
  std::uint16_t CmpInstance{}, VarInstance{}, ReadPosition{}, SpeedReadPosition{};
  std::uint8_t ReadRecord{}, SpeedReadRecord{}, FrameSnapshot{}, State{}, CyclicKey{}, ListKey{};
  std::uint8_t CommandNumber{}, PrevCommandNumber{};
  bool LastExecute{}, DoneLatch{}, InVelocityLatch{}, EventArmedLatch{}, BusyLatch{};
  bool AbortedLatch{}, ErrorLatch{}, StartPending{}, MoveStarted{}, StatusStale{};

  // Names the members from Axis to Execute and no others. With copy_state() it covers every field
  // of the record, and no field stands in both lists.
  static void copy_inputs(auto& to, const auto& from) {
    KVX10_COPY_MEMBER(Axis);
    KVX10_COPY_MEMBER(EventInput);
    KVX10_COPY_MEMBER(Position);
    KVX10_COPY_MEMBER(Distance);
    KVX10_COPY_MEMBER(Velocity);
    KVX10_COPY_MEMBER(Acceleration);
    KVX10_COPY_MEMBER(Deceleration);
    KVX10_COPY_MEMBER(Direction);
    KVX10_COPY_MEMBER(Mode);
    KVX10_COPY_MEMBER(PositionParID);
    KVX10_COPY_MEMBER(DistanceParID);
    KVX10_COPY_MEMBER(VelocityParID);
    KVX10_COPY_MEMBER(Execute);
  }

  // Outputs and internal values together, so that a copy never holds the State of one moment and
  // the latches of another.
  static void copy_state(auto& to, const auto& from) {
    KVX10_COPY_MEMBER(ErrorID);
    KVX10_COPY_MEMBER(Done);
    KVX10_COPY_MEMBER(InVelocity);
    KVX10_COPY_MEMBER(Busy);
    KVX10_COPY_MEMBER(CommandAborted);
    KVX10_COPY_MEMBER(Error);
    KVX10_COPY_MEMBER(EventArmed);
    KVX10_COPY_MEMBER(StoredAxis);
    KVX10_COPY_MEMBER(EventInputValue);
    KVX10_COPY_MEMBER(PositionValue);
    KVX10_COPY_MEMBER(DistanceValue);
    KVX10_COPY_MEMBER(TargetBase);
    KVX10_COPY_MEMBER(TargetInPeriod);
    KVX10_COPY_MEMBER(VelocityValue);
    KVX10_COPY_MEMBER(AccelerationValue);
    KVX10_COPY_MEMBER(DecelerationValue);
    KVX10_COPY_MEMBER(ModeValue);
    KVX10_COPY_MEMBER(PositionParIDValue);
    KVX10_COPY_MEMBER(DistanceParIDValue);
    KVX10_COPY_MEMBER(VelocityParIDValue);
    KVX10_COPY_MEMBER(InternalErrorID);
    KVX10_COPY_MEMBER(DirectionValue);
    KVX10_COPY_MEMBER(CmpInstance);
    KVX10_COPY_MEMBER(VarInstance);
    KVX10_COPY_MEMBER(ReadPosition);
    KVX10_COPY_MEMBER(SpeedReadPosition);
    KVX10_COPY_MEMBER(ReadRecord);
    KVX10_COPY_MEMBER(SpeedReadRecord);
    KVX10_COPY_MEMBER(FrameSnapshot);
    KVX10_COPY_MEMBER(State);
    KVX10_COPY_MEMBER(CyclicKey);
    KVX10_COPY_MEMBER(ListKey);
    KVX10_COPY_MEMBER(CommandNumber);
    KVX10_COPY_MEMBER(PrevCommandNumber);
    KVX10_COPY_MEMBER(LastExecute);
    KVX10_COPY_MEMBER(DoneLatch);
    KVX10_COPY_MEMBER(InVelocityLatch);
    KVX10_COPY_MEMBER(EventArmedLatch);
    KVX10_COPY_MEMBER(BusyLatch);
    KVX10_COPY_MEMBER(AbortedLatch);
    KVX10_COPY_MEMBER(ErrorLatch);
    KVX10_COPY_MEMBER(StartPending);
    KVX10_COPY_MEMBER(MoveStarted);
    KVX10_COPY_MEMBER(StatusStale);
  }
};

// Works on the record in place, so results and state are found in `fb` afterwards. It sees the
// common record, never the type of the block.
void EventMove(EventMoveRecord& fb, const EventMoveVariant& variant);

}  // namespace kvx10::mc
