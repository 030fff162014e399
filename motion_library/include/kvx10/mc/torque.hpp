// The blocks that hand a real axis to the drive's torque controller. They need a drive that has
// one: a POWERLINK drive, or a simulated drive in simulation mode 2. The software drive has none.
//
// Torques are in the drive's torque unit and are sent as they stand; speeds are [units/s] and
// accelerations [units/s²] of the axis. With an inverted count direction the drive gets the
// torque negated and the speed window mirrored. An input that is no number (NaN or infinite) is
// refused with 29217.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// The bits of `MC_QX_TorqueControl_typ::Mode`. Bits 1 and 2 exclude each other.
namespace torque_mode {
inline constexpr std::uint16_t ignore_homing = 1 << 0;  ///< The axis need not be homed.
/// The speed window is the axis's maximum speeds; the two limit inputs are ignored.
inline constexpr std::uint16_t window_from_axis = 1 << 1;
/// The window is narrowed by the speed controller's steady-state offset at the set torque, which
/// the block works out from the motor's torque constant.
inline constexpr std::uint16_t narrow_window = 1 << 2;
/// Torque mode ends with 29311 when the drive reports status bit 2 longer than `TimeLimit`.
inline constexpr std::uint16_t supervise_time_limit = 1 << 3;
inline constexpr std::uint16_t all = 0xF;
}  // namespace torque_mode

}  // namespace kvx10

/// Puts the axis into torque mode and keeps it there: it never ends torque mode itself. The next
/// movement of another block takes the axis back to the position controller.
struct MC_TorqueControl_typ {
  kvx10::AxisRef Axis;
  float Torque{};        ///< The set torque.
  float TorqueRamp{};    ///< [torque unit/s]; 0 is no ramp, below 0 is refused.
  float Velocity{};      ///< [units/s]: the speed limit in the direction of the torque.
  float Acceleration{};  ///< [units/s²]; 0 or below is the axis's maximum acceleration.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool LastExecute{};
  float TorqueValue{}, RampValue{}, SpeedLimitValue{}, AccelerationValue{};  ///< As sent.
  bool InTorqueLatch{}, ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  bool StatusBit2Latch{};
  std::uint8_t State{};
  std::uint16_t SavedState{}, NextState{};
  std::uint8_t CommandNumber{}, CyclicKey{}, ListKey{};
  std::uint16_t ReadPosition{};  ///< Of the torque status word in the received cyclic data.
  std::uint16_t TorqueStatus{};
  std::uint8_t ReadSlot{};
  bool InTorqueHold{};
  std::uint8_t FrameSnapshot{};
  bool NewTorqueSent{};

  bool Execute{};
  bool InTorque{};  ///< The drive has reached the set torque.
  bool Busy{};
  bool Active{};  ///< The drive is in torque mode.
  bool CommandAborted{}, Error{};
  bool StatusBit2{};  ///< Bit 2 of the drive's torque status.
};
KVX10_ASSERT_LAYOUT(MC_TorqueControl_typ, 84, (ErrorID, 20), (StoredAxis, 24), (LastExecute, 28),
                    (TorqueValue, 32), (AccelerationValue, 44), (InTorqueLatch, 48),
                    (InternalErrorID, 54), (State, 57), (SavedState, 58), (CommandNumber, 62),
                    (ReadPosition, 66), (TorqueStatus, 68), (NewTorqueSent, 73), (Execute, 74),
                    (StatusBit2, 80));

/// Puts the axis into torque mode, at once or when `StartTorque` rises or the drive sees an event,
/// takes changed inputs on `Update`, and ends torque mode when `Execute` falls or a fault occurs.
struct MC_QX_TorqueControl_typ {
  kvx10::AxisRef Axis;
  float Torque{};              ///< The set torque; not sent with `SetTorqueParID`.
  float TorqueRamp{};          ///< [torque unit/s]; 0 is no ramp, below 0 is refused.
  float PositiveSpeedLimit{};  ///< [units/s]: the top of the speed window.
  float NegativeSpeedLimit{};  ///< [units/s], with its sign: the bottom of the window.
  float Acceleration{};        ///< [units/s²]; 0 or below is the axis's maximum acceleration.
  std::uint16_t Mode{};        ///< Bits of `kvx10::torque_mode`.
  float TimeLimit{};           ///< [s], 0 to 3600: see `torque_mode::supervise_time_limit`.
  /// When not 0 the drive starts torque mode itself when this ParID's event comes.
  kvx10::ParId EventParID{};
  kvx10::ParId SetTorqueParID{};  ///< When not 0 the drive takes its set torque from this ParID.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool LastExecute{}, UpdateLatch{}, StartLatch{};
  float TorqueValue{}, RampValue{}, MaxSpeedValue{}, MinSpeedValue{}, AccelerationValue{};
  std::uint16_t ModeValue{};
  std::uint32_t TimeLimitUs{};
  kvx10::ParId EventParIDValue{}, SetTorqueParIDValue{};
  bool InTorqueLatch{}, BusyLatch{}, ActiveLatch{}, AbortedLatch{}, ErrorLatch{};
  std::uint8_t StatusHighByte{};  ///< The drive's event-start state.
  kvx10::ErrorCode InternalErrorID{};
  kvx10::ErrorCode PendingErrorID{};  ///< Shown once torque mode has been ended.
  bool UpdatedLatch{}, ReadyLatch{}, StatusBit2Latch{};
  std::uint8_t State{};
  std::uint16_t SavedState{}, NextState{};
  std::uint8_t CommandNumber{}, CyclicKey{}, ListKey{}, ReadSlot{};
  std::uint16_t ReadPosition{};
  std::uint16_t StatusWord{};
  std::uint16_t BitInstance{};  ///< Of the drive's BIT function block that merges the statuses.
  std::uint8_t FrameSnapshot{};
  bool NewTorqueSent{};
  std::uint32_t LimitStartTick{};
  float TorqueConstant{};  ///< As the drive reports it.

  bool Execute{};
  bool Update{};       ///< A rising edge takes the inputs anew.
  bool StartTorque{};  ///< A rising edge starts torque mode when the parameters are loaded.
  bool InTorque{};     ///< The drive has reached the set torque.
  bool Busy{};
  bool Active{};  ///< The drive is in torque mode.
  bool CommandAborted{}, Error{};
  bool Updated{};       ///< The drive has the inputs of the last `Update`.
  bool ReadyToStart{};  ///< Loaded and waiting for `StartTorque` or the event.
  bool StatusBit2{};    ///< Bit 2 of the drive's torque status.
};
KVX10_ASSERT_LAYOUT(MC_QX_TorqueControl_typ, 132, (Mode, 24), (TimeLimit, 28), (EventParID, 32),
                    (ErrorID, 36), (StoredAxis, 40), (TorqueValue, 48), (ModeValue, 68),
                    (TimeLimitUs, 72), (InTorqueLatch, 80), (InternalErrorID, 86),
                    (PendingErrorID, 88), (State, 93), (SavedState, 94), (CommandNumber, 98),
                    (ReadPosition, 102), (BitInstance, 106), (LimitStartTick, 112),
                    (TorqueConstant, 116), (Execute, 120), (InTorque, 123), (StatusBit2, 130));

extern "C" {
KVX10_EXPORT void MC_TorqueControl(MC_TorqueControl_typ* fb);
KVX10_EXPORT void MC_QX_TorqueControl(MC_QX_TorqueControl_typ* fb);
}
