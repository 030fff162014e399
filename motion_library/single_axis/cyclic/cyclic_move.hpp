// The engine of the four blocks whose set value the drive takes in every cycle.
#pragma once

#include <kvx10/mc/cyclic_move.hpp>

#include "frame/block.hpp"
#include "frame/block/shared_engine.hpp"

namespace kvx10::mc {

// Gathers the inputs, outputs and working state of a cyclic move in one record, so that a single
// engine function can serve all four blocks, with a variant that tells it which block is calling.
// The two copy functions carry values between this record and another object that has members of
// the same names. Each member appears in exactly one of the two lists, which have to grow with the
// record.
struct CyclicMoveVariant {
  FbId id;
  bool position;          ///< A set position, else a set speed.
  bool extended = false;  ///< With an additive parameter, interpolation and start mode.
};

/// The members of all four blocks. Those named …Value are in drive units.
struct CyclicMoveRecord {
  AxisRef Axis;
  // The whole part keeps all 32 bits exact, which one float could not: it would round 16777217 to
  // 16777216.
  std::int32_t CyclicPositionWhole{};
  float CyclicPositionFraction{}, CyclicVelocity{}, Velocity{}, Acceleration{}, Deceleration{};
  kvx10::Direction Direction{};
  std::uint8_t InterpolationMode{}, SynchronizedMode{};
  ParId CyclicParID{}, AdditiveParID{};
  CyclicStartMode StartMode{};
  bool Enable{};

  ErrorCode ErrorID{};
  ParId SetValueParID{};
  bool Active{}, Busy{}, CommandAborted{}, Error{};

  AxisRef StoredAxis;
  std::int32_t PositionValue{};
  float PositionFraction{}, VelocityValue{}, AccelerationValue{}, DecelerationValue{};
  kvx10::Direction DirectionValue{};
  std::uint8_t InterpolationModeValue{}, SynchronizedModeValue{};
  ParId CyclicParIDValue{}, AdditiveParIDValue{}, SetValueParIDValue{};
  CyclicStartMode StartModeValue{};
  bool ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  ErrorCode InternalErrorID{}, PendingErrorID{};
  std::uint16_t ReceiveChannel{}, ArithInstance{};
  std::uint8_t RetryCount{}, ReceiveKey{}, ListKey{}, CommandNumber{}, State{};

  // Both parameters are templates, so the same list serves either direction of copying. An input
  // left out here would not reach the other side, and nothing would report it.
  static void copy_inputs(auto& to, const auto& from) {
    KVX10_COPY_MEMBER(Axis);
    KVX10_COPY_MEMBER(CyclicPositionWhole);
    KVX10_COPY_MEMBER(CyclicPositionFraction);
    KVX10_COPY_MEMBER(CyclicVelocity);
    KVX10_COPY_MEMBER(Direction);
    KVX10_COPY_MEMBER(InterpolationMode);
    KVX10_COPY_MEMBER(Velocity);
    KVX10_COPY_MEMBER(Acceleration);
    KVX10_COPY_MEMBER(Deceleration);
    KVX10_COPY_MEMBER(CyclicParID);
    KVX10_COPY_MEMBER(AdditiveParID);
    KVX10_COPY_MEMBER(StartMode);
    KVX10_COPY_MEMBER(SynchronizedMode);
    KVX10_COPY_MEMBER(Enable);
  }

  // Covers the outputs as well as the internal members. The engine's progress lives in these
  // values, so one that is not carried over would be lost between calls.
  static void copy_state(auto& to, const auto& from) {
    KVX10_COPY_MEMBER(ErrorID);
    KVX10_COPY_MEMBER(SetValueParID);
    KVX10_COPY_MEMBER(Active);
    KVX10_COPY_MEMBER(Busy);
    KVX10_COPY_MEMBER(CommandAborted);
    KVX10_COPY_MEMBER(Error);
    KVX10_COPY_MEMBER(StoredAxis);
    KVX10_COPY_MEMBER(PositionValue);
    KVX10_COPY_MEMBER(PositionFraction);
    KVX10_COPY_MEMBER(VelocityValue);
    KVX10_COPY_MEMBER(AccelerationValue);
    KVX10_COPY_MEMBER(DecelerationValue);
    KVX10_COPY_MEMBER(DirectionValue);
    KVX10_COPY_MEMBER(InterpolationModeValue);
    KVX10_COPY_MEMBER(CyclicParIDValue);
    KVX10_COPY_MEMBER(AdditiveParIDValue);
    KVX10_COPY_MEMBER(StartModeValue);
    KVX10_COPY_MEMBER(SynchronizedModeValue);
    KVX10_COPY_MEMBER(ActiveLatch);
    KVX10_COPY_MEMBER(PendingErrorID);
    KVX10_COPY_MEMBER(BusyLatch);
    KVX10_COPY_MEMBER(AbortedLatch);
    KVX10_COPY_MEMBER(ErrorLatch);
    KVX10_COPY_MEMBER(InternalErrorID);
    KVX10_COPY_MEMBER(SetValueParIDValue);
    KVX10_COPY_MEMBER(ReceiveChannel);
    KVX10_COPY_MEMBER(RetryCount);
    KVX10_COPY_MEMBER(ReceiveKey);
    KVX10_COPY_MEMBER(ListKey);
    KVX10_COPY_MEMBER(CommandNumber);
    KVX10_COPY_MEMBER(ArithInstance);
    KVX10_COPY_MEMBER(State);
  }
};

void CyclicMove(CyclicMoveRecord& fb, const CyclicMoveVariant& variant);

}  // namespace kvx10::mc
