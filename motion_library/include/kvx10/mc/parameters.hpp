// Blocks that read and write an axis's PLCopen parameters.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// A virtual axis has no software limits, lag limit or limits of speed and ramps.
enum class Parameter : std::uint16_t {
  CommandedPosition = 1,       ///< [units], read only.
  PositiveSoftwareLimit = 2,   ///< [units]
  NegativeSoftwareLimit = 3,   ///< [units]
  PositiveLimitEnabled = 4,    ///< Boolean, read only.
  NegativeLimitEnabled = 5,    ///< Boolean, read only.
  LagMonitoringEnabled = 6,    ///< Boolean, read only.
  MaxPositionLag = 7,          ///< [units]
  MaxSystemVelocity = 8,       ///< [units/s], read only; it follows the next.
  MaxVelocity = 9,             ///< [units/s]
  ActualVelocity = 10,         ///< [units/s], read only.
  CommandedVelocity = 11,      ///< [units/s] with the override, read only.
  MaxSystemAcceleration = 12,  ///< [units/s²], read only; it follows the next.
  MaxAcceleration = 13,        ///< [units/s²]
  MaxSystemDeceleration = 14,  ///< [units/s²], read only; it follows the next.
  MaxDeceleration = 15,        ///< [units/s²]
  MaxJerk = 16,                ///< [units/s³] at `MaxAcceleration`; sets the jolt time.

  Override = 1000,               ///< Of the speed [0.01 %], 0 to 20000.
  PositiveVelocity = 1001,       ///< [units/s]; this and the next five are limit set 2.
  NegativeVelocity = 1002,       ///< [units/s]
  PositiveAcceleration = 1003,   ///< [units/s²]
  PositiveDeceleration = 1004,   ///< [units/s²]
  NegativeAcceleration = 1005,   ///< [units/s²]
  NegativeDeceleration = 1006,   ///< [units/s²]
  UnitsFactor = 1007,            ///< [drive units per unit], read only.
  Period = 1008,                 ///< [drive units], 0 for none; read only.
  ApproachThreshold = 1009,      ///< [units] within which an automat target takes the shortest way.
  PositionInterpolation = 1010,  ///< Of cyclic set positions: 0, 1, 2 or 4.
  VelocityInterpolation = 1011,  ///< Of cyclic set speeds: 0, 1, 2 or 4.
  LimitSet = 1012,     ///< What replaces a speed or ramp of 0: set 1, set 2, or 255 for none.
  StopSetting = 1013,  ///< Stop configuration 0 to 3, or 255 for `MC_Stop`'s deceleration.
  IgnoreSoftwareLimits = 1014,  ///< 0 to 3, odd with a period. Other than 0, no homing is needed.
  MaxTorque = 1015,             ///< Read from the drive, once. Not on the software drive.
  HalfEncoderRange = 1016,      ///< [units] that an axis may move while off; known after homing.
  NetworkCycleTime = 1017,      ///< [µs], read only.
  PositionCycleTime = 1018,     ///< [µs], read only.
  DeployedUnitsFactor = 1019,   ///< [drive units per unit], read only.
  DeployedPeriod = 1020,        ///< [drive units], read only.
};

}  // namespace kvx10

/// Shows a parameter's present value.
struct MC_ReadParameter_typ {
  kvx10::AxisRef Axis;
  kvx10::Parameter ParameterNumber{};

  kvx10::ErrorCode ErrorID{};
  float Value{};  ///< In the parameter's unit.

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_ReadParameter_typ, 28, (ErrorID, 6), (Value, 8), (State, 18), (Enable, 20));

/// Shows one of the three Boolean parameters of a real axis.
struct MC_ReadBoolParameter_typ {
  kvx10::AxisRef Axis;
  kvx10::Parameter ParameterNumber{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};
  bool Value{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_ReadBoolParameter_typ, 24, (ErrorID, 6), (State, 14), (Enable, 15),
                    (Value, 19));

/// Writes a parameter: to the drive where it has a counterpart, and into the axis structure.
struct MC_WriteParameter_typ {
  kvx10::AxisRef Axis;
  kvx10::Parameter ParameterNumber{};
  float Value{};  ///< In the parameter's unit.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::Parameter ParameterNumberValue{};
  float ValueCopy{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_WriteParameter_typ, 40, (Value, 8), (ErrorID, 12), (State, 30),
                    (Execute, 32));

/// No Boolean parameter can be written: it always ends with an error.
struct MC_WriteBoolParameter_typ {
  kvx10::AxisRef Axis;
  kvx10::Parameter ParameterNumber{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::Parameter ParameterNumberValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{}, Value{};
  bool Done{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_WriteBoolParameter_typ, 24, (ErrorID, 6), (State, 16), (Execute, 17),
                    (Error, 21));

extern "C" {
KVX10_EXPORT void MC_ReadParameter(MC_ReadParameter_typ* fb);
KVX10_EXPORT void MC_ReadBoolParameter(MC_ReadBoolParameter_typ* fb);
KVX10_EXPORT void MC_WriteParameter(MC_WriteParameter_typ* fb);
KVX10_EXPORT void MC_WriteBoolParameter(MC_WriteBoolParameter_typ* fb);
}
