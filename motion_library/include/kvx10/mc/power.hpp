// Blocks that manage an axis as a whole: power, stop, reset and override.
#pragma once

#include <kvx10/mc/instance.hpp>
#include <kvx10/mc_axis_state.hpp>

/// Keeps the drive's controller on while `Enable` is true, and off while it is false, whoever
/// switched it on. Switching off stops a movement first. Use one instance for an axis.
struct MC_Power_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};

  // Internal
  std::uint8_t State{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::AxisRef StoredAxis;
  std::uint32_t StartTime{};
  kvx10::McAxisState OffState{};

  bool Enable{};
  bool Status{};  ///< The controller is on.
  bool Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_Power_typ, 28, (ErrorID, 4), (State, 6), (StoredAxis, 12), (OffState, 20),
                    (Enable, 22), (ErrorLatch, 26));

/// Stops the axis and holds it in Stopping, where every movement is refused, until `Execute` falls.
struct MC_Stop_typ {
  kvx10::AxisRef Axis;
  /// [units/s²]; 0, or more than the axis's limit, means that limit. Not used when
  /// `Parameter::StopSetting` selects one of the drive's stop configurations.
  float Deceleration{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  float DecelerationValue{};
  std::uint8_t State{}, CommandNumber{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{}, AbortedLatch{};
};
KVX10_ASSERT_LAYOUT(MC_Stop_typ, 36, (ErrorID, 8), (DecelerationValue, 20), (State, 24),
                    (Execute, 26), (AbortedLatch, 33));

/// Acknowledges all of the axis's errors and leaves ErrorStop. It starts whenever it is idle and
/// `Execute` is true.
struct MC_Reset_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_Reset_typ, 20, (ErrorID, 4), (StoredAxis, 8), (State, 14), (Execute, 15),
                    (ErrorLatch, 19));

/// Scales the speed and the ramps of running and later movements. The last factors stay in force
/// when `Enable` falls.
struct MC_SetOverride_typ {
  kvx10::AxisRef Axis;
  float VelFactor{};  ///< 0 to 2.
  float AccFactor{};  ///< 0.00005 to 2.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float VelFactorValue{}, AccFactorValue{};
  std::uint32_t reserved{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Enable{};
  bool Enabled{};  ///< The factors are being applied.
  bool Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_SetOverride_typ, 40, (ErrorID, 12), (InternalErrorID, 32), (Enable, 35),
                    (ErrorLatch, 39));

extern "C" {
KVX10_EXPORT void MC_Power(MC_Power_typ* fb);
KVX10_EXPORT void MC_Stop(MC_Stop_typ* fb);
KVX10_EXPORT void MC_Reset(MC_Reset_typ* fb);
KVX10_EXPORT void MC_SetOverride(MC_SetOverride_typ* fb);
}
