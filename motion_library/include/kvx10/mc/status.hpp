// Blocks that show an axis's state and actual values.
#pragma once

#include <kvx10/mc/instance.hpp>

/// Shows the PLCopen state: one of the eight outputs, or none while the axis is being initialised.
struct MC_ReadStatus_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};
  bool Errorstop{}, Disabled{}, Stopping{}, StandStill{};
  bool DiscreteMotion{}, ContinuousMotion{}, SynchronizedMotion{}, Homing{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_ReadStatus_typ, 28, (State, 14), (Enable, 15), (Errorstop, 19),
                    (Homing, 26));

/// Shows the drive's first monitor value, by default its set position. Not valid during homing.
struct MC_ReadActualPosition_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};
  float Position{};  ///< [units]; within the period on an axis that has one.

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_ReadActualPosition_typ, 24, (Position, 8), (State, 18), (Enable, 19));

/// Shows the drive's second monitor value, by default its set speed.
struct MC_ReadActualVelocity_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};
  float Velocity{};  ///< [units/s]

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_ReadActualVelocity_typ, 24, (Velocity, 8), (State, 18), (Enable, 19));

/// Shows the motor's torque, for which it takes a slot in the cyclic data. Not on a virtual axis
/// or the software drive.
struct MC_ReadActualTorque_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};
  float Torque{};  ///< In the drive's unit of torque.

  // Internal
  kvx10::AxisRef StoredAxis;
  std::uint16_t ReadPosition{};
  std::uint8_t reserved{}, CyclicKey{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_ReadActualTorque_typ, 32, (Torque, 8), (ReadPosition, 16), (State, 22),
                    (Enable, 24), (ErrorLatch, 28));

namespace kvx10 {

/// A position that is finer than a `float` could hold: the sum of the two.
struct CyclicPosition {
  std::int32_t Integer{};
  float Real{};
};

}  // namespace kvx10

/// Has the drive send a position on the network in every cycle, and shows it. It takes one of the
/// drive's three send channels. Not on CAN.
struct MC_QX_ReadCyclicPosition_typ {
  kvx10::AxisRef Axis;
  kvx10::ParId ParID{};  ///< The position to send; 0 for the axis's set position.

  kvx10::ErrorCode ErrorID{};
  kvx10::CyclicPosition CyclicPosition;  ///< [units]; within the period on an axis that has one.

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ParId ParIDValue{};
  bool BusyLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  bool ValidLatch{};
  std::uint8_t ListKey{};
  kvx10::CyclicPosition Received;
  std::int32_t PeriodOffset{};
  std::uint16_t ReceiveChannel{}, reserved{};
  std::uint8_t SendKey{}, State{}, RebaseCount{}, reserved_2{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ReadCyclicPosition_typ, 52, (ErrorID, 6), (CyclicPosition, 8),
                    (InternalErrorID, 24), (PeriodOffset, 36), (State, 45), (Enable, 48));

extern "C" {
KVX10_EXPORT void MC_ReadStatus(MC_ReadStatus_typ* fb);
KVX10_EXPORT void MC_ReadActualPosition(MC_ReadActualPosition_typ* fb);
KVX10_EXPORT void MC_ReadActualVelocity(MC_ReadActualVelocity_typ* fb);
KVX10_EXPORT void MC_ReadActualTorque(MC_ReadActualTorque_typ* fb);
KVX10_EXPORT void MC_QX_ReadCyclicPosition(MC_QX_ReadCyclicPosition_typ* fb);
}
