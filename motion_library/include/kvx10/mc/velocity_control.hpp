// Speed control of a real axis with a set speed that the application changes in every cycle. It
// needs a POWERLINK drive, or a simulated drive in simulation mode 2, and one instance at most runs
// on a drive channel.
//
// While it runs the drive takes its set speed, an additive speed and a value for the set-current
// filter 3 from cyclic data; the block saves ParIDs 230, 253, 255 and 102 first and puts them back
// when it ends, after stopping the axis. A speed, filter value or ramp that is no number (NaN or
// infinite) is refused with 29217, at the start and while it runs.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// What `FilterValue` is to the set-current filter 3 of the speed controller.
enum class VelocityControlMode : std::uint8_t {
  FilterValueIsC0 = 32,  ///< Coefficient C0; C1 is the motor's peak torque (ParID 54).
  FilterValueIsC1 = 40,  ///< Coefficient C1; C0 is none.
};

}  // namespace kvx10

/// Runs the axis at `Velocity` for as long as `Enable` is TRUE, then stops it and gives the drive
/// its settings back.
struct MC_QX_VelocityControl_typ {
  kvx10::AxisRef Axis;
  float Velocity{};          ///< [units/s], taken in every cycle.
  float AdditiveVelocity{};  ///< [units/s] added at the speed controller, taken in every cycle.
  float FilterValue{};       ///< For the set-current filter 3, taken in every cycle.
  /// Fixed while the block runs: a change ends it with 29275.
  kvx10::VelocityControlMode Mode{};
  /// [units/s²]. 0.1 or below takes the values of the axis's limit set, if it has chosen one.
  float Acceleration{}, Deceleration{};
  /// Speed-controller gains (ParIDs 253 and 255), sent as they stand while
  /// `UseControllerParameters` is TRUE.
  float ProportionalAmplification{}, IntegralActionTime{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool LastEnable{};  ///< `Enable` as it was when the block started.
  float SpeedValue{}, AdditiveValue{}, AdditiveDriveValue{}, FilterCoefValue{};
  kvx10::VelocityControlMode ModeValue{};
  float AccelerationValue{}, DecelerationValue{};
  float GainValue{}, IntegralTimeValue{};
  bool ControllerFlag{}, ActiveLatch{}, BusyLatch{}, AbortedLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  bool ParametersSetLatch{}, StopRunning{};
  std::uint16_t State{}, SavedState{}, NextState{};
  std::uint16_t VarInstance{};
  std::uint8_t CyclicKey{}, ListKey{}, CommandNumber{}, SemaphoreKey{};
  std::uint8_t WriteSlot1{}, WriteSlot2{}, WriteSlot3{};
  std::uint16_t ArithInstance{};
  /// The drive's settings from before the start.
  float SavedGain{}, SavedIntegralTime{}, SavedPredictionTime{};
  kvx10::ParId SavedEncoderParID{};
  kvx10::ErrorCode PendingErrorID{};  ///< Shown once the drive's settings are back.

  bool Enable{};
  bool UseControllerParameters{};
  bool Active{};  ///< The drive follows the set speed.
  bool Busy{};
  bool CommandAborted{};
  bool Error{};
  bool ControllerParametersSet{};  ///< The drive has the two gains.
};
KVX10_ASSERT_LAYOUT(MC_QX_VelocityControl_typ, 136, (Mode, 16), (Acceleration, 20),
                    (IntegralActionTime, 32), (ErrorID, 36), (StoredAxis, 40), (LastEnable, 44),
                    (SpeedValue, 48), (FilterCoefValue, 60), (ModeValue, 64),
                    (AccelerationValue, 68), (IntegralTimeValue, 80), (ControllerFlag, 84),
                    (InternalErrorID, 90), (StopRunning, 93), (State, 94), (NextState, 98),
                    (VarInstance, 100), (SemaphoreKey, 105), (WriteSlot3, 108),
                    (ArithInstance, 110), (SavedGain, 112), (SavedEncoderParID, 124),
                    (PendingErrorID, 126), (Enable, 128), (Active, 130),
                    (ControllerParametersSet, 134));

extern "C" {
KVX10_EXPORT void MC_QX_VelocityControl(MC_QX_VelocityControl_typ* fb);
}
